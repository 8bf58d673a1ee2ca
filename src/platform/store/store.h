// The persistent store: string keys holding a 32-bit int or a 32-bit float,
// kept in memory and saved to one SQLite file per game.
//
// Contract:
// - Reads come from memory. A key never written (or deleted) reads the
//   caller's default. A key is read with the type it was written with; a read
//   of the other type converts the stored value.
// - A write is visible at once. Writes reach the file in one transaction when
//   commit() runs (the frame loop calls it once per frame, and on pause/quit).
//   A crash loses at most the writes since the last commit, never the file.
// - A file that is not a readable store is never overwritten: open() moves it
//   aside (NAME.unreadable-N, with its -wal/-shm files) and reports that in
//   words through StoreOpenResult.
// - Saving never waits: a file locked by another program, a full disk or a
//   file that cannot be written makes commit() fail at once, keeps every
//   change pending (the latest value of each key) and says why in
//   saveProblem(); the next commit() tries again and writes them all in one
//   transaction. Nothing is dropped while the store lives.
// - The destructor does not commit: whoever owns the store commits before
//   dropping it (the frame loop does on quit).
// - Single-threaded; not to be shared between threads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace haul {

struct StoreValue {
  enum class Kind { Int, Float } kind = Kind::Int;
  int32_t i = 0;
  float f = 0;
  bool operator==(const StoreValue&) const = default;
};

struct StoreOpenResult {
  bool ok = true;
  // What happened, in one sentence for the player, when the file could not be
  // used as it was (e.g. it was moved aside). Empty when all went normally.
  std::string message;
};

class Store {
  struct Slot;
  using Entry = std::pair<const std::string, Slot>;

 public:
  // A key to read and write every frame: the first use finds (or makes) the
  // key's entry and keeps a pointer to it, later ones skip hashing the name.
  // Works with any store; it finds the entry again after a reload, a
  // deleteAll() or a use with another store. Behaves exactly as the name.
  class Key {
   public:
    explicit Key(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

   private:
    friend class Store;
    std::string name_;
    mutable const Store* store_ = nullptr;
    mutable uint64_t generation_ = 0;
    mutable Entry* entry_ = nullptr;
  };

  Store();  // an in-memory store with no file (tests, --fresh without --store)
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Opens (or creates) the file and loads every key. On a file that cannot be
  // read as a store, the file is renamed aside and a new empty store is made.
  // ok is false only when no usable file could be made at all; the store then
  // works in memory only (commit() saves nothing) and path() is empty.
  // Parent directories are created as needed.
  StoreOpenResult open(const std::string& path);
  // Loads the file for reading only: nothing is created, moved, locked for
  // writing or changed, whatever the file holds. A file that is not a store
  // gives ok false with the reason; the store is then empty. commit() saves
  // nothing afterwards.
  StoreOpenResult openForReading(const std::string& path);
  const std::string& path() const { return path_; }

  // Names are taken as views: most callers name keys by constants (keys.h),
  // and a lookup by view makes no temporary string.
  int32_t getInt(std::string_view key, int32_t def = 0) const;
  float getFloat(std::string_view key, float def = 0.0f) const;
  void setInt(std::string_view key, int32_t value);
  void setFloat(std::string_view key, float value);
  int32_t getInt(const Key& key, int32_t def = 0) const;
  float getFloat(const Key& key, float def = 0.0f) const;
  void setInt(const Key& key, int32_t value);
  void setFloat(const Key& key, float value);
  bool hasKey(std::string_view key) const;
  std::optional<StoreValue> get(std::string_view key) const;
  void deleteKey(std::string_view key);
  void deleteAll();
  // All keys, sorted.
  std::map<std::string, StoreValue> all() const;

  // Writes pending changes to the file in one transaction. Cheap when nothing
  // changed. Returns false (and keeps the changes pending) on an I/O error.
  bool commit();
  bool hasPendingChanges() const { return !dirty_.empty() || clearAll_; }
  // Why the changes are not reaching the file, in one sentence naming it;
  // empty while saving works. Set by a failed commit() (and by open() when
  // the file can be read but not written), cleared by the next good one.
  const std::string& saveProblem() const { return saveProblem_; }

  // Called after every write that changes a value or creates the key (key,
  // new value), once the new value is readable; a write of the value already
  // held calls nothing, and so do deleteKey() and deleteAll(). Used by the
  // headless runner's event log. May be empty.
  std::function<void(const std::string&, const StoreValue&)> onChange;

 private:
  // One key's state. A deleted key keeps its entry (present = false) until
  // deleteAll(), so that writes after a warm-up find their entry and never
  // allocate.
  struct Slot {
    StoreValue value;
    bool present = false;
    bool dirty = false;
  };
  enum class Attach { Ok, Unreadable, Failed };

  void write(std::string_view key, const StoreValue& value);
  void write(Entry& entry, const StoreValue& value);
  // The key's entry, made (not present) if missing; Key caches it.
  Entry& entryOf(const Key& key) const;
  // Drops every entry; Keys find theirs again.
  void clearValues();
  void markDirty(Entry& entry);
  void closeDb();
  Attach attach(const std::string& path, std::string& why);
  Attach load(sqlite3* db, bool& fresh, std::string& why);
  bool prepareStatements(std::string& why);
  int runStep(sqlite3_stmt* stmt);
  Attach readExisting(const std::string& path, bool& fresh, std::string& why);
  bool attachWriter(const std::string& path, bool createTable, std::string& why);
  void noteSaveFailure(const std::string& path, const std::string& why);

  // mutable: a Key's first read may make the key's (not present) entry.
  // Hashed as views, so that a lookup by view finds the string key.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  mutable std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>> values_;
  uint64_t generation_;        // unique among stores; renewed whenever values_ is cleared
  std::vector<Entry*> dirty_;  // entries of values_ (node pointers are stable)
  bool clearAll_ = false;
  std::string path_;
  std::string saveProblem_;
  bool readOnly_ = false;  // opened with openForReading()
  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
};

// Where a game's store lives by default: $XDG_DATA_HOME/haul/GAME.db, else
// ~/.local/share/haul/GAME.db.
std::string defaultStorePath(const std::string& game);

}  // namespace haul
