// Saves that cannot be written (full disk, read-only file, a lock held by
// another program) and files that must only be read: nothing is lost,
// nothing waits, and reading never touches a file.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/store/store.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

// --- a file system that fails on demand ----------------------------------------

// Wraps SQLite's own VFS as the default one: while `full` is set every write
// fails as on a full disk; while `readOnly` is set files open read-only, as
// a file without write permission does (which root, who runs CI, never sees).
struct FaultyVfs {
  // Looked at on each write, so setting or clearing it also affects files that are already open.
  static inline bool full = false;
  // Looked at only in xOpen. A file that is already open keeps its mode, so set this before the
  // store opens and expect clearing it to help only after the file is opened again.
  static inline bool readOnly = false;
  // The default VFS found by the first install(). The wrapper forwards to it, and remove() makes
  // it the default again.
  static inline sqlite3_vfs* real = nullptr;
  // SQLite keeps a pointer to a registered VFS, so this must outlive the registration; static
  // storage sees to that.
  static inline sqlite3_vfs vfs{};
  // One table shared by the wrapped files. It holds no file of its own: the functions reach the
  // real file through the handle they are given.
  static inline sqlite3_io_methods methods{};
  // Null until the first successful open, which fills the table; later opens skip that step.
  static inline const sqlite3_io_methods* realMethods = nullptr;

  // SQLite allocates szOsFile bytes and passes them around as a sqlite3_file*. The casts work only
  // while base stays the first member.
  struct File {
    sqlite3_file base;  // methods points at FaultyVfs::methods
    // Owned by this handle: allocated in xOpen with the size the real VFS asks for, and freed in
    // xClose or when the open fails.
    sqlite3_file* inner;
  };

  static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

  static int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    file->inner = static_cast<sqlite3_file*>(sqlite3_malloc(real->szOsFile));
    // Only the main database is affected; log and journal files keep their flags. CREATE has to go
    // together with READWRITE, since SQLite does not allow it with READONLY.
    if (readOnly && (flags & SQLITE_OPEN_MAIN_DB))
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    int rc = real->xOpen(real, name, file->inner, flags, outFlags);
    // SQLite calls xClose on a handle whose pMethods is set, even after a failed open. Setting it
    // to null keeps xClose away from the inner file that was just freed.
    if (rc != SQLITE_OK || !file->inner->pMethods) {
      sqlite3_free(file->inner);
      file->base.pMethods = nullptr;
      return rc;
    }
    if (!realMethods) {
      realMethods = file->inner->pMethods;
      // Copying the whole table first carries over its version number, which tells SQLite which of
      // the later methods exist. The entries are then replaced, because the real functions would
      // take our File for their own type.
      methods = *realMethods;
      // The real file is closed before its memory is freed, and the result is kept for the caller.
      methods.xClose = [](sqlite3_file* g) {
        int r = inner(g)->pMethods->xClose(inner(g));
        sqlite3_free(inner(g));
        return r;
      };
      methods.xRead = [](sqlite3_file* g, void* b, int n, sqlite3_int64 o) {
        return inner(g)->pMethods->xRead(inner(g), b, n, o);
      };
      // The error is returned before the real file is reached, so not a single byte lands. This
      // covers the write-ahead log as well as the main file.
      methods.xWrite = [](sqlite3_file* g, const void* b, int n, sqlite3_int64 o) {
        return full ? SQLITE_FULL : inner(g)->pMethods->xWrite(inner(g), b, n, o);
      };
      methods.xTruncate = [](sqlite3_file* g, sqlite3_int64 n) { return inner(g)->pMethods->xTruncate(inner(g), n); };
      methods.xSync = [](sqlite3_file* g, int fl) { return inner(g)->pMethods->xSync(inner(g), fl); };
      methods.xFileSize = [](sqlite3_file* g, sqlite3_int64* n) { return inner(g)->pMethods->xFileSize(inner(g), n); };
      // Locks go through to the real file, so a LockHolder in this same process blocks the store
      // as another program would.
      methods.xLock = [](sqlite3_file* g, int l) { return inner(g)->pMethods->xLock(inner(g), l); };
      methods.xUnlock = [](sqlite3_file* g, int l) { return inner(g)->pMethods->xUnlock(inner(g), l); };
      methods.xCheckReservedLock = [](sqlite3_file* g, int* r) {
        return inner(g)->pMethods->xCheckReservedLock(inner(g), r);
      };
      methods.xFileControl = [](sqlite3_file* g, int op, void* a) {
        return inner(g)->pMethods->xFileControl(inner(g), op, a);
      };
      methods.xSectorSize = [](sqlite3_file* g) { return inner(g)->pMethods->xSectorSize(inner(g)); };
      methods.xDeviceCharacteristics = [](sqlite3_file* g) {
        return inner(g)->pMethods->xDeviceCharacteristics(inner(g));
      };
      // Write-ahead logging needs the four shared memory methods for its index. They pass straight
      // through, so `full` has no effect on them.
      methods.xShmMap = [](sqlite3_file* g, int a, int b, int c, void volatile** p) {
        return inner(g)->pMethods->xShmMap(inner(g), a, b, c, p);
      };
      methods.xShmLock = [](sqlite3_file* g, int a, int b, int c) {
        return inner(g)->pMethods->xShmLock(inner(g), a, b, c);
      };
      methods.xShmBarrier = [](sqlite3_file* g) { inner(g)->pMethods->xShmBarrier(inner(g)); };
      methods.xShmUnmap = [](sqlite3_file* g, int d) { return inner(g)->pMethods->xShmUnmap(inner(g), d); };
      methods.xFetch = [](sqlite3_file* g, sqlite3_int64 o, int n, void** p) {
        return inner(g)->pMethods->xFetch(inner(g), o, n, p);
      };
      methods.xUnfetch = [](sqlite3_file* g, sqlite3_int64 o, void* p) {
        return inner(g)->pMethods->xUnfetch(inner(g), o, p);
      };
    }
    file->base.pMethods = &methods;
    return SQLITE_OK;
  }

  // Can be called for each test: the copy is made once and only the registration is repeated.
  // Being the default, the wrapper is used by connections that name no VFS, so the store needs no
  // special setup.
  static void install() {
    if (!real) {
      real = sqlite3_vfs_find(nullptr);
      vfs = *real;
      vfs.zName = "haul-faulty";
      vfs.szOsFile = static_cast<int>(sizeof(File));
      vfs.xOpen = xOpen;
    }
    sqlite3_vfs_register(&vfs, 1);
  }
  // Both faults are cleared first, so a test that stopped halfway does not pass them on to the
  // next one.
  static void remove() {
    full = readOnly = false;
    sqlite3_vfs_unregister(&vfs);
    sqlite3_vfs_register(real, 1);
  }
};

// Reads through the file system, not SQLite. A missing file gives an empty string, so the log can
// be read without checking that it exists.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every file in a folder with its bytes: what "nothing was touched" means.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (auto& e : fs::directory_iterator(dir)) {
    // With an error code, a link loop counts as "not a regular file" instead of throwing. Pipes
    // are not opened either, because reading one without a writer would block.
    std::error_code ec;
    files[e.path().filename().string()] = e.is_regular_file(ec) ? readBytes(e.path()) : std::string("<not a file>");
  }
  return files;
}

class StoreFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/haul-store-failure-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    file_ = (dir_ / "game.db").string();
    FaultyVfs::install();
  }
  // Stores are local to the test bodies and are closed by now, so the VFS can be swapped and the
  // folder deleted.
  void TearDown() override {
    FaultyVfs::remove();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string file_;
};

// Another program's connection holding the write lock until released.
struct LockHolder {
  sqlite3* db = nullptr;
  // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write.
  explicit LockHolder(const std::string& path) {
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  }
  // May be called twice, by the repair and then by the destructor: db is null the second time, and
  // sqlite3_close accepts null.
  void release() {
    if (db) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    db = nullptr;
  }
  ~LockHolder() { release(); }
};

TEST_F(StoreFailureTest, UnwritableSavesKeepEveryChangeAndSaveThemOnceWritableAgain) {
  struct Case {
    const char* what;
    const char* reason;                                                // in the sentence
    std::function<std::function<void()>(const std::string&)> breakIt;  // returns the repair
  } cases[] = {
      {"full disk", "the disk is full",
       [](const std::string&) {
         FaultyVfs::full = true;
         return [] { FaultyVfs::full = false; };
       }},
      {"a lock held by another program", "another program holds a lock on it",
       [](const std::string& path) {
         // std::function needs something it can copy, hence a shared pointer. The returned repair
         // keeps the holder alive, and with it the lock, after this function ends.
         auto holder = std::make_shared<LockHolder>(path);
         return [holder] { holder->release(); };
       }},
  };
  for (const Case& c : cases) {
    // The previous case's stores ended with the loop body, so the file is closed and this case
    // starts without one.
    fs::remove(file_);
    Store store;
    ASSERT_TRUE(store.open(file_).ok) << c.what;
    store.setInt("Money", 100);
    store.setInt("Level", 2);
    ASSERT_TRUE(store.commit());
    // Committed data may still be in the log and not in the main file, so both are compared.
    std::string before = readBytes(file_) + readBytes(file_ + "-wal");

    std::function<void()> repair = c.breakIt(file_);
    // Frames go on: writes, a delete, the same key written again, a deleteAll
    // and writes after it; none of it may reach the file or be dropped.
    auto started = std::chrono::steady_clock::now();
    store.setInt("Money", 150);
    EXPECT_FALSE(store.commit()) << c.what;
    store.deleteKey("Level");
    store.setInt("Money", 175);
    EXPECT_FALSE(store.commit()) << c.what;
    // The last value is 19 * 0.5 = 9.5, which a float holds exactly, so it can be compared for
    // equality below.
    for (int frame = 0; frame < 20; ++frame) {
      store.setFloat("Fill", static_cast<float>(frame) * 0.5f);
      EXPECT_FALSE(store.commit()) << c.what;
    }
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Even a wait of 0.1 s per commit would add up to 2.2 s and fail.
    EXPECT_LT(waited, 2.0) << c.what << ": 22 failing commits must not wait on the file (each waited 1 s before)";
    EXPECT_TRUE(store.hasPendingChanges()) << c.what;
    EXPECT_NE(store.saveProblem().find(file_), std::string::npos) << c.what << ": " << store.saveProblem();
    EXPECT_NE(store.saveProblem().find(c.reason), std::string::npos) << c.what << ": " << store.saveProblem();
    EXPECT_EQ(readBytes(file_) + readBytes(file_ + "-wal"), before) << c.what << ": the file must not change";

    repair();
    // One commit must carry everything gathered since the fault: Money at its last value, the
    // deletion of Level and the last Fill.
    ASSERT_TRUE(store.commit()) << c.what << ": " << store.saveProblem();
    EXPECT_EQ(store.saveProblem(), "") << c.what;
    // A second store reads the file afresh, so the comparison shows what was saved and not what
    // the first store remembers.
    Store reopened;
    ASSERT_TRUE(reopened.open(file_).ok);
    EXPECT_EQ(reopened.all(), store.all()) << c.what;
    EXPECT_EQ(reopened.getInt("Money"), 175) << c.what;
    EXPECT_FALSE(reopened.hasKey("Level")) << c.what;
    EXPECT_EQ(reopened.getFloat("Fill"), 9.5f) << c.what;
  }
}

TEST_F(StoreFailureTest, AReadOnlyFileIsReadAndToldAtOpenAndRetriedLater) {
  {
    Store store;
    ASSERT_TRUE(store.open(file_).ok);
    store.setInt("Money", 4321);
    ASSERT_TRUE(store.commit());
  }
  // Taken after the first store has closed, as only the main file is compared here, not the log.
  std::string before = readBytes(file_);
  FaultyVfs::readOnly = true;
  Store store;
  StoreOpenResult opened = store.open(file_);
  ASSERT_TRUE(opened.ok) << "the progress can still be played";
  EXPECT_EQ(store.getInt("Money"), 4321);
  EXPECT_NE(opened.message.find(file_), std::string::npos) << opened.message;
  EXPECT_NE(opened.message.find("read-only"), std::string::npos) << opened.message;
  // The open succeeds and still carries a message, and saveProblem() gives the same text before
  // any commit has been tried.
  EXPECT_EQ(store.saveProblem(), opened.message);
  store.setInt("Money", 5000);
  EXPECT_FALSE(store.commit());
  EXPECT_EQ(readBytes(file_), before);
  EXPECT_FALSE(fs::exists(file_ + ".unreadable-1")) << "a file that can be read is never moved aside";

  FaultyVfs::readOnly = false;
  // The 5000 refused earlier is still pending. Since the flag acts only on opening, this commit
  // can succeed only if the file is opened again for writing.
  ASSERT_TRUE(store.commit()) << store.saveProblem();
  Store reopened;
  ASSERT_TRUE(reopened.open(file_).ok);
  EXPECT_EQ(reopened.getInt("Money"), 5000);
}

// Found by fuzzing: a header whose write version is newer than SQLite's
// makes it open the file for reading only.
TEST_F(StoreFailureTest, AFileOfANewerFormatIsReadAndNeverWritten) {
  {
    Store store;
    ASSERT_TRUE(store.open(file_).ok);
    store.setInt("Money", 1200);
    ASSERT_TRUE(store.commit());
  }
  std::string bytes = readBytes(file_);
  // The read version in the next byte stays as it was, so SQLite still agrees to read the file.
  bytes[18] = 3;  // file format write version
  {
    // The block closes the stream, so the changed bytes are on disk before the store opens the
    // file.
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  Store store;
  StoreOpenResult opened = store.open(file_);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(store.getInt("Money"), 1200);
  store.setInt("Money", 1300);
  EXPECT_FALSE(store.commit());
  // The change stays pending although the file refuses it, and the problem must name the file.
  EXPECT_TRUE(store.hasPendingChanges());
  EXPECT_NE(store.saveProblem().find(file_), std::string::npos) << store.saveProblem();
  EXPECT_NE(store.saveProblem().find("cannot be written"), std::string::npos) << store.saveProblem();
  EXPECT_TRUE(readBytes(file_) == bytes) << "the file is never changed";
}

// --- paths the file system refuses ------------------------------------------

TEST_F(StoreFailureTest, PathsThatCannotHoldAStoreAreOneSentenceNamingThem) {
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  // The two links point at each other, so following either one never ends. The first may be made
  // while its target does not exist yet.
  fs::create_symlink(dir_ / "loop-b", dir_ / "loop-a");
  fs::create_symlink(dir_ / "loop-a", dir_ / "loop-b");
  struct Case {
    // A std::string, because one path has a NUL byte in the middle, where a C string would end.
    std::string path;
    const char* says;
  } cases[] = {
      {(dir_ / "pipe").string(), "it is a pipe, socket or device, not a regular file"},
      {"/dev/null", "it is a pipe, socket or device, not a regular file"},
      {(dir_ / "loop-a").string(), "Too many levels of symbolic links"},
      {(dir_ / std::string(300, 'n')).string(), "File name too long"},
      {(dir_ / "nul").string() + std::string(1, '\0') + "x", "the name holds a NUL byte"},
  };
  auto before = snapshot(dir_);
  for (const Case& c : cases) {
    for (bool reading : {false, true}) {
      Store store;
      StoreOpenResult opened = reading ? store.openForReading(c.path) : store.open(c.path);
      EXPECT_FALSE(opened.ok) << c.says;
      EXPECT_NE(opened.message.find(c.says), std::string::npos) << opened.message;
      // A path with a NUL is expected up to that byte. For the others find() returns npos, and
      // substr() then gives the whole path.
      EXPECT_NE(opened.message.find(c.path.substr(0, c.path.find('\0'))), std::string::npos) << opened.message;
      EXPECT_EQ(std::count(opened.message.begin(), opened.message.end(), '\n'), 0) << opened.message;
    }
  }
  EXPECT_TRUE(snapshot(dir_) == before);
}

// --- reading only ---------------------------------------------------------------

TEST_F(StoreFailureTest, ReadingNeverCreatesMovesOrChangesAFile) {
  // A store left by a crash: its log holds the last frame.
  {
    // Made with SQLite directly so that automatic checkpoints can be turned off, which leaves the
    // table and its row in the log.
    sqlite3* db = nullptr;
    sqlite3_open(file_.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                 "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL) WITHOUT ROWID;"
                 "INSERT INTO kv VALUES('Money', 0, 77);",
                 nullptr, nullptr, nullptr);
    // Copied while the connection is open: closing the last one would move the log into the main
    // file and delete it.
    fs::copy_file(file_, dir_ / "crashed.db");
    fs::copy_file(file_ + "-wal", dir_ / "crashed.db-wal");
    sqlite3_close(db);
  }
  fs::remove(file_);
  std::ofstream(dir_ / "notes.db") << "somebody's notes, not a store";
  std::ofstream(dir_ / "empty.db");
  fs::create_directories(dir_ / "folder.db");
  struct Case {
    const char* name;
    bool ok;
    const char* says;  // in the message
  } cases[] = {
      {"crashed.db", true, ""},
      {"empty.db", true, ""},
      {"notes.db", false, "could not be read (it is not a database file)"},
      {"folder.db", false, "it is a folder"},
      {"absent.db", false, "There is no store file at"},
  };
  auto before = snapshot(dir_);
  for (const Case& c : cases) {
    Store store;
    StoreOpenResult opened = store.openForReading((dir_ / c.name).string());
    EXPECT_EQ(opened.ok, c.ok) << c.name << ": " << opened.message;
    // An empty text is found in any message, so for the readable files this check proves nothing;
    // the exact comparison below does.
    EXPECT_NE(opened.message.find(c.says), std::string::npos) << c.name << ": " << opened.message;
    if (c.ok) {
      EXPECT_EQ(opened.message, "") << c.name;
    }
    if (std::string(c.name) == "crashed.db") {
      // The 77 is in the log alone, so reading just the main file would miss it.
      EXPECT_EQ(store.getInt("Money"), 77) << "the log is read too";
    }
    // Compared while the store is still open, so even a helper file that would vanish on closing
    // counts as a change.
    EXPECT_TRUE(snapshot(dir_) == before) << c.name << ": reading changed the folder";
  }
}

}  // namespace
}  // namespace haul
