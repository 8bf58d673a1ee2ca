// The persistent store: an in-memory key map written to SQLite (WAL) in one
// transaction per commit.
#include "platform/store/store.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/util/file_read.h"

namespace haul {

namespace fs = std::filesystem;

namespace {

// File layout: kv(key, kind, value). kind 0 is an int stored as INTEGER;
// kind 1 is a float stored as REAL (float -> double -> float is exact), except
// NaN, which SQLite cannot hold as REAL and is stored as its 32 bits in an
// INTEGER.
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS kv("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL) WITHOUT ROWID";

bool sameValue(const StoreValue& a, const StoreValue& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == StoreValue::Kind::Int) return a.i == b.i;
  return std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f);
}

// Float to int32 that truncates toward zero and saturates (NaN reads 0).
int32_t floatToInt(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// The error codes that say "this file is not a usable database", as opposed
// to "the file could not be reached right now".
bool isUnreadableCode(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Runs a statement that returns no rows (or ignores them).
int execSql(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a one-row, one-text-column query and returns the text in `out`.
int queryText(sqlite3* db, const char* sql, std::string& out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    out = text ? reinterpret_cast<const char*>(text) : "";
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    out.clear();
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  return rc;
}

// A store of ours holds a few dozen keys; a file far beyond that is not one,
// and reading it whole would only stall the start.
constexpr uintmax_t kMaxStoreFileBytes = uintmax_t{256} << 20;

// Why a file cannot be written, in words, from SQLite's error.
std::string reasonFor(int code, const char* message) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "another program holds a lock on it";
    case SQLITE_READONLY:
      return "the file cannot be written (it is read-only)";
    case SQLITE_FULL:
      return "the disk is full";
    case SQLITE_CANTOPEN:
      return std::string("the file cannot be opened for writing (") + message + ")";
    default:
      return message;
  }
}

// Why `path` cannot hold a store file: a NUL in the name, a name the file
// system refuses (too long, a symlink loop, a folder that cannot be
// searched), or something other than a regular file already there. Empty
// when it can.
std::string checkStorePath(const std::string& path) {
  if (std::string p = pathNameProblem(path); !p.empty()) return p;
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return ec.message();
  if (st.type() == fs::file_type::not_found || st.type() == fs::file_type::regular) return "";
  if (st.type() == fs::file_type::directory) return "it is a folder";
  return "it is a pipe, socket or device, not a regular file";
}

bool pathExists(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

namespace {
uint64_t g_storeGeneration = 0;
}

Store::Store() : generation_(++g_storeGeneration) {}

void Store::clearValues() {
  values_.clear();
  generation_ = ++g_storeGeneration;
}

Store::~Store() {
  closeDb();
}

void Store::closeDb() {
  for (sqlite3_stmt** stmt : {&begin_, &commit_, &rollback_, &upsert_, &remove_, &clear_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool Store::prepareStatements(std::string& why) {
  struct Item {
    sqlite3_stmt** stmt;
    const char* sql;
  };
  const Item items[] = {
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
      // The table has no other index, so REPLACE is a plain overwrite (and
      // measurably cheaper than an ON CONFLICT update).
      {&upsert_, "INSERT OR REPLACE INTO kv(key, kind, value) VALUES(?1, ?2, ?3)"},
      {&remove_, "DELETE FROM kv WHERE key = ?1"},
      {&clear_, "DELETE FROM kv"},
  };
  for (const Item& item : items) {
    if (sqlite3_prepare_v3(db_, item.sql, -1, SQLITE_PREPARE_PERSISTENT, item.stmt, nullptr) != SQLITE_OK) {
      why = sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

// Reads every row of an existing store file through `db` into `values`.
// Returns Ok, Unreadable (the file is not a store of ours) or Failed (SQLite
// could not read it right now); `why` says what was wrong. `fresh` is set when
// the file is a database without any table yet.
Store::Attach Store::load(sqlite3* db, bool& fresh, std::string& why) {
  auto fail = [&](int code) {
    why = sqlite3_errmsg(db);
    return isUnreadableCode(code) ? Attach::Unreadable : Attach::Failed;
  };
  std::string check;
  int rc = queryText(db, "PRAGMA quick_check", check);
  if (rc != SQLITE_OK) return fail(rc);
  if (check != "ok") {
    why = "the database is damaged: " + check;
    return Attach::Unreadable;
  }

  std::string tables;
  rc = queryText(db,
                 "SELECT group_concat(name, ',') FROM sqlite_schema "
                 "WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                 tables);
  if (rc != SQLITE_OK) return fail(rc);
  fresh = tables.empty();
  if (fresh) return Attach::Ok;
  std::string columns;
  rc = queryText(db, "SELECT group_concat(name, ',') FROM pragma_table_info('kv')", columns);
  if (rc != SQLITE_OK) return fail(rc);
  if (columns != "key,kind,value") {
    why = "it holds other data (tables " + tables + ")";
    return Attach::Unreadable;
  }

  // A row that is not an int or a float of ours means the file was written by
  // something else.
  sqlite3_stmt* select = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM kv", -1, &select, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    const char* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    int keyBytes = sqlite3_column_bytes(select, 0);
    int kind = sqlite3_column_int(select, 1);
    int type = sqlite3_column_type(select, 2);
    Slot slot;
    slot.present = true;
    bool good = key != nullptr && sqlite3_column_type(select, 1) == SQLITE_INTEGER;
    if (good && kind == kKindInt && type == SQLITE_INTEGER) {
      int64_t v = sqlite3_column_int64(select, 2);
      good = v >= INT32_MIN && v <= INT32_MAX;
      slot.value = {StoreValue::Kind::Int, static_cast<int32_t>(v), 0.0f};
    } else if (good && kind == kKindFloat && type == SQLITE_FLOAT) {
      slot.value = {StoreValue::Kind::Float, 0, static_cast<float>(sqlite3_column_double(select, 2))};
    } else if (good && kind == kKindFloat && type == SQLITE_INTEGER) {
      int64_t bits = sqlite3_column_int64(select, 2);
      good = bits >= 0 && bits <= UINT32_MAX;
      slot.value = {StoreValue::Kind::Float, 0, std::bit_cast<float>(static_cast<uint32_t>(bits))};
    } else {
      good = false;
    }
    if (!good) {
      sqlite3_finalize(select);
      why = "a value in it is neither an int nor a float";
      return Attach::Unreadable;
    }
    values_.insert_or_assign(std::string(key, static_cast<size_t>(keyBytes)), slot);
  }
  sqlite3_finalize(select);
  return rc == SQLITE_DONE ? Attach::Ok : fail(rc);
}

// Checks an existing file by hand, then reads it through a read-only
// connection, so that SQLite never writes into (or checkpoints a log into) a
// file that turns out to be unusable. A missing or empty file is fresh.
Store::Attach Store::readExisting(const std::string& path, bool& fresh, std::string& why) {
  fresh = true;
  std::error_code ec;
  uintmax_t size = fs::file_size(path, ec);
  if (ec || size == 0) return Attach::Ok;
  static const char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  char header[16] = {};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "the file cannot be read";
    return Attach::Failed;
  }
  in.read(header, sizeof header);
  if (size < 100 || !std::equal(header, header + 16, kMagic)) {
    why = "it is not a database file";
    return Attach::Unreadable;
  }
  if (size > kMaxStoreFileBytes) {
    why = "it is larger than any store of ours (" + std::to_string(size >> 20) + " MiB)";
    return Attach::Unreadable;
  }

  sqlite3* reader = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  Attach loaded = Attach::Failed;
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(reader, 1);
    sqlite3_busy_timeout(reader, 1000);
    loaded = load(reader, fresh, why);
  } else {
    why = reader ? sqlite3_errmsg(reader) : sqlite3_errstr(rc);
  }
  sqlite3_close_v2(reader);
  if (loaded != Attach::Ok) clearValues();
  return loaded;
}

// Opens `path` as a store and loads it. Unreadable: the file exists but is not
// a store we can use, and nothing was written to it. Failed: the file could
// not be read, or there was none and none could be made. `why` says what was
// wrong. A file that was read but cannot be written is Ok, with
// saveProblem_ set.
Store::Attach Store::attach(const std::string& path, std::string& why) {
  closeDb();
  clearValues();
  dirty_.clear();
  clearAll_ = false;
  bool existed = pathExists(path);
  bool fresh = true;
  if (Attach read = readExisting(path, fresh, why); read != Attach::Ok) return read;

  std::string whyWriter;
  if (!attachWriter(path, fresh, whyWriter)) {
    if (!existed) {
      // Nothing was there and nothing could be made: the caller says so.
      why = whyWriter;
      clearValues();
      return Attach::Failed;
    }
    // The progress was read; it is kept, and saving is tried again on every
    // commit.
    noteSaveFailure(path, whyWriter);
  }
  return Attach::Ok;
}

// Opens the connection that commits write through. It never waits for a
// lock: a file locked by another program fails here (or in commit()) at
// once, and the next commit tries again.
bool Store::attachWriter(const std::string& path, bool createTable, std::string& why) {
  closeDb();
  int rc =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  auto fail = [&]() {
    why = db_ ? reasonFor(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)) : sqlite3_errstr(rc);
    closeDb();
    return false;
  };
  if (rc != SQLITE_OK) return fail();
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 0);
  if (sqlite3_db_readonly(db_, "main") == 1) {
    closeDb();
    why = "the file cannot be written (it is read-only)";
    return false;
  }

  std::string mode;
  if ((rc = queryText(db_, "PRAGMA journal_mode = WAL", mode)) != SQLITE_OK) return fail();
  if (mode != "wal") {
    closeDb();
    why = "the file cannot use a write-ahead log";
    return false;
  }
  if ((rc = execSql(db_, "PRAGMA synchronous = NORMAL")) != SQLITE_OK) return fail();
  if (createTable && (rc = execSql(db_, kCreateTable)) != SQLITE_OK) return fail();
  if (!prepareStatements(why)) {
    closeDb();
    return false;
  }
  return true;
}

void Store::noteSaveFailure(const std::string& path, const std::string& why) {
  saveProblem_ = "Progress is not being saved to " + escapeForDisplay(path) + " (" + why +
                 "); the unsaved changes are kept and saving is tried again.";
}

StoreOpenResult Store::open(const std::string& path) {
  closeDb();
  clearValues();
  dirty_.clear();
  clearAll_ = false;
  path_.clear();

  StoreOpenResult result;
  saveProblem_.clear();
  readOnly_ = false;
  fs::path file(path);
  std::error_code ec;
  if (std::string why = checkStorePath(path); !why.empty()) {
    result.ok = false;
    result.message = "Could not use " + escapeForDisplay(path) + " for the saved progress, because " + why + ".";
    return result;
  }
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
      result.ok = false;
      result.message = "Could not save progress in " + path + ", because its folder " + file.parent_path().string() +
                       " could not be made (" + ec.message() + ").";
      return result;
    }
  }
  if (fs::is_directory(file, ec)) {
    result.ok = false;
    result.message = "Could not use " + path + " for the saved progress, because it is a folder.";
    return result;
  }

  std::string why;
  Attach attached = attach(path, why);
  if (attached == Attach::Ok) {
    path_ = path;
    result.message = saveProblem_;
    return result;
  }
  if (attached == Attach::Failed) {
    result.ok = false;
    result.message = "Could not open the saved progress in " + path + " (" + why + ").";
    return result;
  }

  // Keep the unreadable file (and its journal files) under the first free name.
  std::string aside;
  for (int n = 1;; ++n) {
    aside = path + ".unreadable-" + std::to_string(n);
    if (!pathExists(aside) && !pathExists(aside + "-wal") && !pathExists(aside + "-shm")) break;
  }
  fs::rename(file, aside, ec);
  if (ec) {
    result.ok = false;
    result.message = "The saved progress in " + path + " could not be read (" + why +
                     "), and it could not be moved aside to " + aside + " (" + ec.message() +
                     "), so it was left untouched.";
    return result;
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    if (pathExists(path + suffix)) fs::rename(path + suffix, aside + suffix, ec);
  }

  std::string whyNew;
  if (attach(path, whyNew) != Attach::Ok) {
    result.ok = false;
    result.message = "The saved progress in " + path + " could not be read, so it was kept as " + aside +
                     ", but a new store could not be made there (" + whyNew + ").";
    return result;
  }
  path_ = path;
  result.message = "The saved progress in " + path + " could not be read (" + why + "), so it was kept as " + aside +
                   " and a new, empty store was started.";
  return result;
}

StoreOpenResult Store::openForReading(const std::string& path) {
  closeDb();
  clearValues();
  dirty_.clear();
  clearAll_ = false;
  path_.clear();
  saveProblem_.clear();
  readOnly_ = true;

  StoreOpenResult result;
  auto fail = [&](const std::string& sentence) {
    clearValues();
    result.ok = false;
    result.message = sentence;
    return result;
  };
  const std::string shown = escapeForDisplay(path);
  if (std::string why = checkStorePath(path); !why.empty())
    return fail("Could not read " + shown + ", because " + why + ".");
  std::error_code ec;
  if (!fs::exists(path, ec)) return fail("There is no store file at " + shown + ".");
  for (const std::string& part : {path, path + "-wal"}) {
    uintmax_t size = fs::file_size(part, ec);
    if (!ec && size > kMaxStoreFileBytes)
      return fail("The saved progress in " + shown + " could not be read (" + escapeForDisplay(part) +
                  " is larger than any store of ours).");
  }

  // SQLite makes -wal and -shm files beside any file it opens, even for
  // reading, so the file and its log are read from a private copy and the
  // originals are never touched.
  std::string scratch = (fs::temp_directory_path(ec) / "haul-store-XXXXXX").string();
  if (ec || !::mkdtemp(scratch.data()))
    return fail("Could not read " + shown + ", because no scratch folder could be made.");
  fs::path copy = fs::path(scratch) / "store.db";
  std::string why;
  Attach read = Attach::Failed;
  if (!fs::copy_file(path, copy, ec)) {
    why = "the file cannot be read: " + ec.message();
  } else if (std::string wal = path + "-wal"; pathExists(wal) && !fs::copy_file(wal, copy.string() + "-wal", ec)) {
    why = "its log " + escapeForDisplay(wal) + " cannot be read: " + ec.message();
  } else {
    bool fresh = true;
    read = readExisting(copy.string(), fresh, why);
  }
  fs::remove_all(scratch, ec);
  if (read != Attach::Ok) return fail("The saved progress in " + shown + " could not be read (" + why + ").");
  path_ = path;
  return result;
}

int32_t Store::getInt(std::string_view key, int32_t def) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->second.present) return def;
  const StoreValue& v = it->second.value;
  return v.kind == StoreValue::Kind::Int ? v.i : floatToInt(v.f);
}

float Store::getFloat(std::string_view key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->second.present) return def;
  const StoreValue& v = it->second.value;
  return v.kind == StoreValue::Kind::Float ? v.f : static_cast<float>(v.i);
}

void Store::setInt(std::string_view key, int32_t value) {
  write(key, StoreValue{StoreValue::Kind::Int, value, 0.0f});
}

void Store::setFloat(std::string_view key, float value) {
  write(key, StoreValue{StoreValue::Kind::Float, 0, value});
}

void Store::write(std::string_view key, const StoreValue& value) {
  auto it = values_.find(key);
  if (it == values_.end()) it = values_.emplace(std::string(key), Slot{}).first;
  write(*it, value);
}

void Store::write(Entry& entry, const StoreValue& value) {
  Slot& slot = entry.second;
  if (slot.present && sameValue(slot.value, value)) return;
  slot.value = value;
  slot.present = true;
  markDirty(entry);
  if (onChange) onChange(entry.first, value);
}

Store::Entry& Store::entryOf(const Key& key) const {
  if (key.store_ != this || key.generation_ != generation_ || !key.entry_) {
    auto it = values_.find(key.name_);
    if (it == values_.end()) it = values_.emplace(key.name_, Slot{}).first;
    key.store_ = this;
    key.generation_ = generation_;
    key.entry_ = &*it;
  }
  return *key.entry_;
}

int32_t Store::getInt(const Key& key, int32_t def) const {
  const Slot& slot = entryOf(key).second;
  if (!slot.present) return def;
  return slot.value.kind == StoreValue::Kind::Int ? slot.value.i : floatToInt(slot.value.f);
}

float Store::getFloat(const Key& key, float def) const {
  const Slot& slot = entryOf(key).second;
  if (!slot.present) return def;
  return slot.value.kind == StoreValue::Kind::Float ? slot.value.f : static_cast<float>(slot.value.i);
}

void Store::setInt(const Key& key, int32_t value) {
  write(entryOf(key), StoreValue{StoreValue::Kind::Int, value, 0.0f});
}

void Store::setFloat(const Key& key, float value) {
  write(entryOf(key), StoreValue{StoreValue::Kind::Float, 0, value});
}

void Store::markDirty(Entry& entry) {
  if (entry.second.dirty) return;
  entry.second.dirty = true;
  dirty_.push_back(&entry);
}

bool Store::hasKey(std::string_view key) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.present;
}

std::optional<StoreValue> Store::get(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !it->second.present) return std::nullopt;
  return it->second.value;
}

void Store::deleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end() || !it->second.present) return;
  it->second.present = false;
  markDirty(*it);
}

void Store::deleteAll() {
  clearValues();
  dirty_.clear();
  clearAll_ = true;
}

std::map<std::string, StoreValue> Store::all() const {
  std::map<std::string, StoreValue> out;
  for (const auto& [key, slot] : values_) {
    if (slot.present) out.emplace(key, slot.value);
  }
  return out;
}

int Store::runStep(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc == SQLITE_ROW ? SQLITE_DONE : rc;
}

bool Store::commit() {
  if (!hasPendingChanges()) return true;
  if (!db_ && (path_.empty() || readOnly_)) {
    // No file: the changes are as saved as they will ever be.
    for (Entry* entry : dirty_) entry->second.dirty = false;
    dirty_.clear();
    clearAll_ = false;
    return true;
  }
  if (!db_) {
    std::string why;
    // The file may have been replaced while it could not be written.
    if (!attachWriter(path_, true, why)) {
      noteSaveFailure(path_, why);
      return false;
    }
  }

  int rc = runStep(begin_);
  if (rc == SQLITE_DONE && clearAll_) rc = runStep(clear_);
  for (size_t n = 0; rc == SQLITE_DONE && n < dirty_.size(); ++n) {
    const std::string& key = dirty_[n]->first;
    const Slot& slot = dirty_[n]->second;
    if (!slot.present) {
      sqlite3_bind_text(remove_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      rc = runStep(remove_);
      continue;
    }
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (slot.value.kind == StoreValue::Kind::Int) {
      sqlite3_bind_int(upsert_, 2, kKindInt);
      sqlite3_bind_int(upsert_, 3, slot.value.i);
    } else {
      sqlite3_bind_int(upsert_, 2, kKindFloat);
      if (std::isnan(slot.value.f)) {
        sqlite3_bind_int64(upsert_, 3, std::bit_cast<uint32_t>(slot.value.f));
      } else {
        sqlite3_bind_double(upsert_, 3, slot.value.f);
      }
    }
    rc = runStep(upsert_);
  }
  if (rc == SQLITE_DONE) rc = runStep(commit_);
  if (rc != SQLITE_DONE) {
    // Everything stays pending: the next commit writes it all again.
    int code = sqlite3_extended_errcode(db_);
    std::string message = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) runStep(rollback_);
    noteSaveFailure(path_, reasonFor(code, message.c_str()));
    return false;
  }

  for (Entry* entry : dirty_) entry->second.dirty = false;
  dirty_.clear();
  clearAll_ = false;
  saveProblem_.clear();
  return true;
}

std::string defaultStorePath(const std::string& game) {
  fs::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && fs::path(xdg).is_absolute()) {  // a relative value is to be ignored
    base = fs::path(xdg) / "haul";
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home && *home ? home : ".") / ".local" / "share" / "haul";
  }
  return (base / (game + ".db")).string();
}

}  // namespace haul
