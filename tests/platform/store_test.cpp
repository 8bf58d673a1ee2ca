// Tests of the persistent store: values, commits, reopen, unreadable files, crashes.
#include "platform/store/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace haul {
namespace {

namespace fs = std::filesystem;

// Exercises the store first purely in memory, then on a file in a temporary folder, then against
// writers killed mid-work, and last checks how the default path is chosen. File tests write
// through one Store and judge the result through another: a second Store on the same path, or
// rawView, which reads the rows over its own SQLite connection and so sees just what was
// committed. Damaged input is made by writing bytes or running SQL directly on a file before a
// Store opens it. The crash test forks a child that commits numbered frames, kills it, and checks
// that what remains is one whole frame.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened reads as an empty string, so comparing it with expected contents
  // fails the test instead of throwing.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  // The stream is a temporary, closed at the end of this statement, so the bytes are written out
  // before the caller opens the file.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// What another reader of the file sees: every row as "kind:value", and the
// result of SQLite's own integrity check.
struct RawView {
  std::map<std::string, std::string> rows;
  std::string integrity;
};

// Opens without SQLITE_OPEN_CREATE, so looking at a missing file reports "cannot open" rather than
// making one. Read-write access lets SQLite recover a log left behind by a killed writer.
RawView rawView(const fs::path& p) {
  RawView view;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // SQLite normally hands back a connection even when opening fails, and it has to be closed;
    // closing a null one does nothing.
    sqlite3_close(db);
    view.integrity = "cannot open";
    return view;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    view.integrity = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  // A failed prepare leaves stmt null and finalizing null does nothing, so this holds on every
  // path, and stmt can be reused for the second query.
  sqlite3_finalize(stmt);
  if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM kv", -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      // The value is read as text whatever its stored type, so a float 0.5 of kind 1 becomes
      // "1:0.5" and an int 1200 of kind 0 becomes "0:1200". The strings are copied here because
      // the next step invalidates SQLite's pointers.
      view.rows[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
          std::to_string(sqlite3_column_int(stmt, 1)) + ":" +
          reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return view;
}

// Runs SQL on a file outside the store (to build odd files).
void rawExec(const fs::path& p, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // sqlite3_exec runs all statements in the string, so one call can create a table and fill it.
  // The error text is allocated by SQLite and must go back through sqlite3_free, which accepts
  // null.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Gives each test its own folder, so fixed file names cannot collide between tests, and removing
// the folder also takes the log files and set-aside copies.
class StoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/haul-store-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Only the path is set; nothing exists there until the test writes or opens it.
    file_ = dir_ / "game.db";
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  fs::path file_;
};

// --- values in memory -------------------------------------------------------

TEST(StoreTest, MissingKeysReadTheCallersDefault) {
  Store store;
  EXPECT_EQ(store.getInt("Level"), 0);
  EXPECT_EQ(store.getInt("Level", 1), 1);
  EXPECT_EQ(store.getFloat("Fill"), 0.0f);
  EXPECT_EQ(store.getFloat("Fill", 0.25f), 0.25f);
  EXPECT_FALSE(store.hasKey("Level"));
  EXPECT_FALSE(store.get("Level").has_value());
  EXPECT_FALSE(store.hasPendingChanges());

  store.setInt("Level", 0);
  EXPECT_EQ(store.getInt("Level", 1), 0) << "a written 0 is not a missing key";
  store.deleteKey("Level");
  EXPECT_EQ(store.getInt("Level", 1), 1) << "a deleted key reads the default again";
}

TEST(StoreTest, KeysAreCaseSensitiveAndWritesReplaceAtOnce) {
  Store store;
  store.setInt("Money", 10);
  store.setInt("money", 20);
  store.setInt("Money", 30);
  EXPECT_EQ(store.getInt("Money"), 30);
  EXPECT_EQ(store.getInt("money"), 20);
  store.setFloat("Money", 1.5f);  // a write may change the type
  EXPECT_EQ(store.get("Money"), (StoreValue{StoreValue::Kind::Float, 0, 1.5f}));
  EXPECT_EQ(store.all().size(), 2u);
  // Order is by character code, where 'M' comes before 'm'. The three int writes and the float
  // write left two keys, since "Money" was replaced in place.
  EXPECT_EQ(store.all().begin()->first, "Money") << "all() is sorted";
}

// Float to int drops the fraction toward zero (-2.75 gives -2, where rounding down would give -3),
// stops at the int32 limits and turns NaN into 0. A plain cast of 1e10f or NaN would be undefined
// behaviour in C++.
TEST(StoreTest, ReadingTheOtherTypeConverts) {
  struct Case {
    float stored;
    int32_t asInt;
  };
  const Case cases[] = {
      {2.75f, 2},
      {-2.75f, -2},
      {1e10f, std::numeric_limits<int32_t>::max()},
      {-1e10f, std::numeric_limits<int32_t>::min()},
      {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  Store store;
  for (const Case& c : cases) {
    store.setFloat("K", c.stored);
    EXPECT_EQ(store.getInt("K"), c.asInt) << c.stored;
  }
  // 16777217 is 2^24 + 1, the first positive integer a float cannot hold; it lies midway between
  // two floats and rounds to the even one, 16777216.
  store.setInt("K", 16777217);
  EXPECT_EQ(store.getFloat("K"), 16777216.0f);
  store.setInt("K", -7);
  EXPECT_EQ(store.getFloat("K"), -7.0f);
}

TEST(StoreTest, OnChangeFiresOnlyWhenTheValueChanges) {
  Store store;
  std::vector<std::string> log;
  store.onChange = [&](const std::string& key, const StoreValue& v) {
    // The new value is readable from inside the callback.
    auto held = store.get(key);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->kind, v.kind);
    // Compared as bits because the NaN written below is not equal to itself, and == would also
    // take -0.0f for 0.0f.
    EXPECT_EQ(std::bit_cast<uint32_t>(held->f), std::bit_cast<uint32_t>(v.f));
    EXPECT_EQ(held->i, v.i);
    log.push_back(key + "=" +
                  (v.kind == StoreValue::Kind::Int ? "i" + std::to_string(v.i) : "f" + std::to_string(v.f)));
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  store.setInt("A", 0);    // created, even with the default value
  store.setInt("A", 0);    // same
  store.setInt("A", 5);    // changed
  store.setFloat("A", 5);  // type changed
  store.setFloat("A", 5);  // same
  store.setFloat("N", nan);
  store.setFloat("N", nan);  // the same bits: no change
  store.setFloat("Z", 0.0f);
  // 0.0f == -0.0f is true, so this write is logged only if the store compares bits; the same
  // comparison keeps the repeated NaN out of the log.
  store.setFloat("Z", -0.0f);  // a different float
  // Deleting does not call onChange: ten writes, three of them repeats, give the seven entries
  // expected below, and neither delete adds one.
  store.deleteKey("A");
  store.deleteAll();
  store.setInt("A", 5);  // created again after the delete
  EXPECT_EQ(log,
            (std::vector<std::string>{"A=i0", "A=i5", "A=f5.000000", "N=fnan", "Z=f0.000000", "Z=f-0.000000", "A=i5"}));
}

TEST(StoreTest, WritingTheHeldValueLeavesNothingPending) {
  Store store;
  store.setInt("A", 3);
  EXPECT_TRUE(store.hasPendingChanges());
  // No file is open here: commit still succeeds and clears the pending state.
  EXPECT_TRUE(store.commit());
  EXPECT_FALSE(store.hasPendingChanges());
  store.setInt("A", 3);
  EXPECT_FALSE(store.hasPendingChanges());
  store.deleteAll();
  EXPECT_TRUE(store.hasPendingChanges()) << "emptying an empty-looking store still has to reach the file";
}

// --- the file ---------------------------------------------------------------

TEST_F(StoreFileTest, ValuesSurviveReopenBitForBit) {
  // Values that a careless round trip would alter: fractions with no exact binary form, a negative
  // zero, a denormal, the range limits, infinities and a NaN. SQLite turns a NaN bound as a REAL
  // into NULL, so the payload cannot survive as a plain number.
  const float floats[] = {0.1f,
                          -0.0f,
                          1.0f / 3.0f,
                          16777217.0f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::bit_cast<float>(0x7fc00123u)};  // NaN with a payload
  const int32_t ints[] = {0, -1, 1200, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  {
    Store store;
    StoreOpenResult opened = store.open(file_);
    ASSERT_TRUE(opened.ok);
    EXPECT_EQ(opened.message, "");
    EXPECT_EQ(store.path(), file_.string());
    for (size_t n = 0; n < std::size(floats); ++n) store.setFloat("F" + std::to_string(n), floats[n]);
    for (size_t n = 0; n < std::size(ints); ++n) store.setInt("I" + std::to_string(n), ints[n]);
    store.setInt("", 7);
    store.setInt("Key with spaces and \xc3\xa9", 8);
    ASSERT_TRUE(store.commit());
  }
  Store store;
  ASSERT_TRUE(store.open(file_).ok);
  // 11 floats, 5 ints and the two keys with unusual names make 18; the empty string counts as a
  // key like the others.
  EXPECT_EQ(store.all().size(), std::size(floats) + std::size(ints) + 2);
  for (size_t n = 0; n < std::size(floats); ++n) {
    auto v = store.get("F" + std::to_string(n));
    ASSERT_TRUE(v.has_value()) << n;
    EXPECT_EQ(v->kind, StoreValue::Kind::Float);
    EXPECT_EQ(std::bit_cast<uint32_t>(v->f), std::bit_cast<uint32_t>(floats[n])) << floats[n];
  }
  for (size_t n = 0; n < std::size(ints); ++n) {
    // Whole-value equality also checks that the float member of an int entry comes back as 0.
    EXPECT_EQ(store.get("I" + std::to_string(n)), (StoreValue{StoreValue::Kind::Int, ints[n], 0.0f}));
  }
  EXPECT_EQ(store.getInt(""), 7);
  EXPECT_EQ(store.getInt("Key with spaces and \xc3\xa9"), 8);
}

TEST_F(StoreFileTest, ChangesReachTheFileOnlyOnCommit) {
  Store store;
  ASSERT_TRUE(store.open(file_).ok);
  store.setInt("Money", 1200);
  store.setFloat("Fill", 0.5f);
  EXPECT_TRUE(rawView(file_).rows.empty());
  ASSERT_TRUE(store.commit());
  EXPECT_EQ(rawView(file_).rows, (std::map<std::string, std::string>{{"Fill", "1:0.5"}, {"Money", "0:1200"}}));

  // One replaced and one deleted key: until the second commit the file must still show both old
  // rows, and afterwards neither.
  store.setInt("Money", 1100);
  store.deleteKey("Fill");
  EXPECT_EQ(rawView(file_).rows.at("Money"), "0:1200");
  EXPECT_EQ(rawView(file_).rows.count("Fill"), 1u);
  ASSERT_TRUE(store.commit());
  EXPECT_EQ(rawView(file_).rows, (std::map<std::string, std::string>{{"Money", "0:1100"}}));
}

TEST_F(StoreFileTest, UncommittedWritesAreLostOnClose) {
  {
    Store store;
    ASSERT_TRUE(store.open(file_).ok);
    store.setInt("Kept", 1);
    ASSERT_TRUE(store.commit());
    store.setInt("Lost", 2);
    // Overwrites a committed key without committing, so the reopened store must show 1, not 3.
    // Destroying a Store does not commit for it.
    store.setInt("Kept", 3);
  }
  Store store;
  ASSERT_TRUE(store.open(file_).ok);
  EXPECT_EQ(store.getInt("Kept"), 1);
  EXPECT_FALSE(store.hasKey("Lost"));
}

TEST_F(StoreFileTest, DeleteAllAndLaterWritesOfTheFrameCommitTogether) {
  Store store;
  ASSERT_TRUE(store.open(file_).ok);
  store.setInt("Level", 7);
  store.setInt("Money", 50);
  ASSERT_TRUE(store.commit());

  store.deleteAll();
  EXPECT_FALSE(store.hasKey("Level"));
  EXPECT_EQ(store.all().size(), 0u);
  // Written after deleteAll in the same batch. The commit has to clear the old rows before adding
  // this one: the other order would lose Level, and skipping the clear would leave Money at 50.
  store.setInt("Level", 1);
  EXPECT_EQ(rawView(file_).rows.size(), 2u) << "nothing reaches the file before commit";
  ASSERT_TRUE(store.commit());
  EXPECT_EQ(rawView(file_).rows, (std::map<std::string, std::string>{{"Level", "0:1"}}));

  store.deleteAll();
  ASSERT_TRUE(store.commit());
  EXPECT_TRUE(rawView(file_).rows.empty());
  Store reopened;
  ASSERT_TRUE(reopened.open(file_).ok);
  EXPECT_TRUE(reopened.all().empty());
}

// Names reach the store as views (often of constants): a view must find the
// key its characters spell, whatever follows them in memory and whether the
// key was written by a view, a string or a Key, or loaded from the file.
TEST_F(StoreFileTest, KeysNamedByViewsFindTheEntriesTheirCharactersSpell) {
  // The three names lie back to back at offsets 0, 5 and 18, with "Tail" after them, so none ends
  // in a terminator. Code that treated a view's data as a C string would read on into the next
  // name.
  const std::string buffer = "MoneyCurrentIncomeCustomerCapacity01Tail";
  const std::string_view money(buffer.data(), 5);           // "Money", followed by more letters
  const std::string_view income(buffer.data() + 5, 13);     // "CurrentIncome"
  const std::string_view capacity(buffer.data() + 18, 18);  // longer than a short string's own buffer
  {
    Store store;
    ASSERT_TRUE(store.open(file_).ok);
    store.setInt(std::string("Money"), 5);
    store.setInt(capacity, 3);
    store.setFloat(Store::Key("CurrentIncome"), 1.5f);
    ASSERT_TRUE(store.commit());
  }
  Store reopened;
  ASSERT_TRUE(reopened.open(file_).ok);
  // Round 0 reads the entries as loaded from the file, Money being 5, and then writes 6 through
  // the view. Round 1 must read that 6 before writing 7.
  for (int round = 0; round < 2; ++round) {
    struct Case {
      std::string_view name;
      bool present;
      float value;
    };
    const Case cases[] = {{money, true, round == 0 ? 5.0f : 6.0f},  // written below in round 0
                          {income, true, 1.5f},
                          {capacity, true, 3},
                          {std::string_view(buffer.data(), 4), false, -1},   // "Mone"
                          {std::string_view(buffer.data(), 6), false, -1}};  // "MoneyC"
    for (const Case& c : cases) {
      EXPECT_EQ(reopened.hasKey(c.name), c.present) << c.name << " round " << round;
      EXPECT_FLOAT_EQ(reopened.getFloat(c.name, -1), c.value) << c.name << " round " << round;
      EXPECT_EQ(reopened.get(c.name).has_value(), c.present) << c.name;
    }
    // A write by view lands on the loaded entry: one key, seen by every kind of name.
    reopened.setInt(money, 6 + round);
    EXPECT_EQ(reopened.getInt("Money"), 6 + round);
    EXPECT_EQ(reopened.getInt(Store::Key("Money")), 6 + round);
    EXPECT_EQ(reopened.all().count("Money"), 1u);
    EXPECT_EQ(reopened.all().size(), 3u);
  }
  reopened.deleteKey(capacity);
  EXPECT_FALSE(reopened.hasKey("CustomerCapacity01"));
}

// A Key caches where its value lives; every way the store can drop or
// replace its entries must be seen by the next read through the Key.
struct KeyCase {
  // Also used as the suffix of the generated test's name, so it must be unique and made of letters
  // and digits.
  const char* name;
  // Runs while the store holds Money = 40, already committed, and after the key under test has
  // been used for reading and writing.
  std::function<void(Store&, const fs::path&)> change;
  int32_t expected;  // read through the key afterwards (-1: the default)
};

class StoreKeys : public StoreFileTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(StoreKeys, ReadAndWriteAsTheNameDoes) {
  Store store;
  ASSERT_TRUE(store.open(file_).ok);
  const Store::Key money("Money");
  // The first read finds nothing. The key must not hold on to that miss, because the setInt below
  // creates the entry it has to find.
  EXPECT_EQ(store.getInt(money, -1), -1);
  EXPECT_FALSE(store.hasKey("Money")) << "a read through a key makes no key";
  EXPECT_TRUE(store.all().empty());
  store.setInt(money, 40);
  ASSERT_TRUE(store.commit());
  GetParam().change(store, file_);
  EXPECT_EQ(store.getInt(money, -1), GetParam().expected);
  EXPECT_EQ(store.getInt(money, -1), store.getInt("Money", -1));
  store.setInt(money, 7);
  EXPECT_EQ(store.getInt("Money"), 7);
  EXPECT_FLOAT_EQ(store.getFloat(money), 7.0f);
  ASSERT_TRUE(store.commit());
  Store reopened;
  ASSERT_TRUE(reopened.open(file_).ok);
  // The key was last used on the first store, so a location remembered from there must not be used
  // here; the line after goes back to the first store to check the opposite switch.
  EXPECT_EQ(reopened.getInt(money), 7) << "the same key on another store";
  EXPECT_EQ(store.getInt(money), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StoreKeys,
    ::testing::Values(KeyCase{"Nothing", [](Store&, const fs::path&) {}, 40},
                      KeyCase{"WrittenByName", [](Store& s, const fs::path&) { s.setInt("Money", 3); }, 3},
                      KeyCase{"WrittenAsFloat", [](Store& s, const fs::path&) { s.setFloat("Money", 2.0f); }, 2},
                      KeyCase{"Deleted", [](Store& s, const fs::path&) { s.deleteKey("Money"); }, -1},
                      KeyCase{"AllDeleted", [](Store& s, const fs::path&) { s.deleteAll(); }, -1},
                      KeyCase{"AllDeletedThenWritten",
                              [](Store& s, const fs::path&) {
                                // Removes the entry the key last used and makes a new one under
                                // the same name; a stale location would not give 9.
                                s.deleteAll();
                                s.setInt("Money", 9);
                              },
                              9},
                      KeyCase{"ManyKeysAdded",
                              [](Store& s, const fs::path&) {
                                // Enough insertions to make a growing container reorganise itself;
                                // the key must still find Money, which itself has not changed.
                                for (int i = 0; i < 500; ++i) s.setInt("k" + std::to_string(i), i);
                              },
                              40},
                      KeyCase{"Reopened",
                              [](Store& s, const fs::path& f) {
                                // A second store on the same file commits 11 and leaves 12
                                // pending. Opening the path again must make the first store
                                // reload, and it may see only the 11.
                                Store other;
                                ASSERT_TRUE(other.open(f).ok);
                                other.setInt("Money", 11);
                                ASSERT_TRUE(other.commit());
                                other.setInt("Money", 12);  // not committed
                                ASSERT_TRUE(s.open(f).ok);
                              },
                              11}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(StoreFileTest, ADeletedKeyWrittenAgainInTheSameFrameIsKept) {
  Store store;
  ASSERT_TRUE(store.open(file_).ok);
  store.setInt("A", 1);
  ASSERT_TRUE(store.commit());
  store.deleteKey("A");
  // The same value the file already holds. The write must still cancel the pending delete:
  // treating it as no change would let the commit remove the row.
  store.setInt("A", 1);
  store.deleteKey("B");  // never written: nothing to do
  ASSERT_TRUE(store.commit());
  EXPECT_EQ(rawView(file_).rows, (std::map<std::string, std::string>{{"A", "0:1"}}));
}

TEST_F(StoreFileTest, OpenCreatesMissingFoldersAndReopenDropsThePreviousFile) {
  fs::path nested = dir_ / "a" / "b" / "progress.db";
  Store store;
  ASSERT_TRUE(store.open(nested).ok);
  store.setInt("X", 1);
  ASSERT_TRUE(store.commit());
  ASSERT_TRUE(fs::exists(nested));

  // Opening another file replaces every key; pending writes of the old one are dropped.
  store.setInt("Y", 2);
  ASSERT_TRUE(store.open(file_).ok);
  EXPECT_TRUE(store.all().empty());
  EXPECT_FALSE(store.hasPendingChanges());
  EXPECT_EQ(rawView(nested).rows, (std::map<std::string, std::string>{{"X", "0:1"}}));
}

TEST_F(StoreFileTest, OpenFailsInWordsWhenNoFileCanBeMade) {
  writeBytes(dir_ / "plain", "x");
  // Two ways to fail: a folder cannot be made where "plain" is a regular file, and the second
  // target is itself a folder.
  const fs::path cases[] = {dir_ / "plain" / "game.db", dir_};
  for (const fs::path& target : cases) {
    Store store;
    StoreOpenResult opened = store.open(target);
    EXPECT_FALSE(opened.ok) << target;
    EXPECT_NE(opened.message.find(target.string()), std::string::npos) << opened.message;
    // A failed open leaves no path set, and the store then works like one that was never opened:
    // commit succeeds without writing a file.
    EXPECT_EQ(store.path(), "");
    store.setInt("A", 1);  // still usable in memory
    EXPECT_TRUE(store.commit());
    EXPECT_EQ(store.getInt("A"), 1);
  }
  EXPECT_EQ(readBytes(dir_ / "plain"), "x");
}

// --- unreadable files -------------------------------------------------------

// Makes a real store file with enough keys to span several pages, with its
// log folded into the main file.
std::string makeStoreBytes(const fs::path& p) {
  {
    Store store;
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and so only compile
    // in functions returning void.
    EXPECT_TRUE(store.open(p).ok);
    for (int n = 0; n < 400; ++n) store.setInt("SomeRatherLongKeyName" + std::to_string(n), n);
    EXPECT_TRUE(store.commit());
  }
  // The inner scope has closed the store's connection. If a log remained, the bytes read below
  // would lack whatever was still in it.
  EXPECT_FALSE(fs::exists(p.string() + "-wal")) << "closing folds the log into the file";
  std::string bytes = readBytes(p);
  fs::remove(p);
  return bytes;
}

TEST_F(StoreFileTest, UnreadableFilesAreKeptAsideNotOverwritten) {
  std::string good = makeStoreBytes(dir_ / "good.db");
  // With at least 12288 bytes, the half kept for "truncated pages" is at least 6144: the header is
  // intact but later pages are gone.
  ASSERT_GE(good.size(), 4096u * 3);
  fs::path scratch = dir_ / "scratch.db";
  rawExec(scratch, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);");
  std::string otherApp = readBytes(scratch);
  fs::remove(scratch);
  // The table has the columns the store uses, so only the row is wrong: kind 0 marks an int, and
  // 'lots' is text.
  rawExec(scratch,
          "CREATE TABLE kv(key TEXT PRIMARY KEY, kind INTEGER, value); "
          "INSERT INTO kv VALUES('Money', 0, 'lots');");
  std::string textValue = readBytes(scratch);
  fs::remove(scratch);

  struct Case {
    const char* name;
    std::string bytes;
  };
  // The cases go wrong at different depths: no SQLite header, 60 of the header's 100 bytes, a good
  // header with missing pages, a valid database without the kv table, and a kv table with an
  // unusable value.
  const Case cases[] = {
      {"garbage", std::string("this is not a database at all, just some text\n") + std::string(3000, '\x7f')},
      {"truncated header", good.substr(0, 60)},
      {"truncated pages", good.substr(0, good.size() / 2)},
      {"another program's database", otherApp},
      {"a value that is no number", textValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(file_, c.bytes);
    Store store;
    StoreOpenResult opened = store.open(file_);
    ASSERT_TRUE(opened.ok) << opened.message;
    fs::path aside = file_.string() + ".unreadable-1";
    // Compared inside EXPECT_TRUE so that a failure does not print kilobytes of binary data.
    EXPECT_TRUE(readBytes(aside) == c.bytes) << "not kept byte for byte";
    EXPECT_NE(opened.message.find(file_.string()), std::string::npos) << opened.message;
    EXPECT_NE(opened.message.find(aside.string()), std::string::npos) << opened.message;
    EXPECT_EQ(opened.message.find('\n'), std::string::npos);
    EXPECT_TRUE(store.all().empty());

    // The new store is a working one.
    store.setInt("Level", 1);
    ASSERT_TRUE(store.commit());
    Store again;
    StoreOpenResult reopened = again.open(file_);
    EXPECT_EQ(reopened.message, "");
    EXPECT_EQ(again.getInt("Level"), 1);
    EXPECT_TRUE(readBytes(aside) == c.bytes);
    // Clears the name for the next case; otherwise its file would be set aside as ".unreadable-2"
    // and the checks above would look at the wrong one.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(aside.string() + suffix);
  }
}

TEST_F(StoreFileTest, AsideNamesCountUpAndTakeTheLogFilesAlong) {
  writeBytes(file_.string() + ".unreadable-1", "older");
  writeBytes(file_, "garbage one");
  // The log must move with its database: left here, it would sit under the name SQLite uses for
  // the new file's own log.
  writeBytes(file_.string() + "-wal", "its log");
  Store store;
  StoreOpenResult opened = store.open(file_);
  ASSERT_TRUE(opened.ok);
  EXPECT_NE(opened.message.find(".unreadable-2"), std::string::npos) << opened.message;
  EXPECT_EQ(readBytes(file_.string() + ".unreadable-1"), "older");
  EXPECT_EQ(readBytes(file_.string() + ".unreadable-2"), "garbage one");
  EXPECT_EQ(readBytes(file_.string() + ".unreadable-2-wal"), "its log");
}

TEST_F(StoreFileTest, AnEmptyFileIsAFreshStore) {
  // SQLite takes a zero-length file as a valid empty database, so there is nothing to set aside
  // and no message.
  writeBytes(file_, "");
  Store store;
  StoreOpenResult opened = store.open(file_);
  EXPECT_TRUE(opened.ok);
  EXPECT_EQ(opened.message, "");
  EXPECT_FALSE(fs::exists(file_.string() + ".unreadable-1"));
}

// --- crashes ----------------------------------------------------------------

// Writes frames forever: every frame gives all keys the frame number (and
// empties the store first every few frames), then commits.
[[noreturn]] void writeFramesForever(const std::string& path) {
  Store store;
  // A store with keys but no "Frame" would be a partly written frame, since each commit includes
  // it. _exit ends the forked child without running the exit handlers it inherited from the test
  // program.
  if (!store.open(path).ok || (!store.all().empty() && !store.hasKey("Frame"))) _exit(3);
  int32_t frame = store.getInt("Frame");
  std::vector<std::string> keys;
  for (int n = 0; n < 30; ++n) keys.push_back("Key" + std::to_string(n));
  for (;;) {
    ++frame;
    // This also drops "Frame", but the number lives on in the local variable and is written again
    // before the commit, so no committed state lacks it.
    if (frame % 7 == 0) store.deleteAll();
    for (const std::string& key : keys) store.setInt(key, frame);
    store.setFloat("Half", static_cast<float>(frame) * 0.5f);
    store.setInt("Frame", frame);
    if (!store.commit()) _exit(4);
  }
}

TEST_F(StoreFileTest, KillsAtRandomMomentsNeverLoseACommitOrTheFile) {
  // A fixed seed repeats the same delays on each run, though where a kill lands still depends on
  // scheduling.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  int32_t lastFrame = 0;
  int kills = 0;
  for (int round = 0; round < 40; ++round) {
    // The Store of the previous round is local to the loop body and closed by now, which matters
    // because an SQLite connection must not be carried across a fork.
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) writeFramesForever(file_);
    usleep(static_cast<useconds_t>(delayUs(rng)));
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so that its file locks are released before the checks
    // open the file.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
    ++kills;
    if (!fs::exists(file_)) continue;  // killed before the file was made

    EXPECT_EQ(rawView(file_).integrity, "ok") << "after kill " << kills;
    Store store;
    StoreOpenResult opened = store.open(file_);
    ASSERT_TRUE(opened.ok);
    // A message would mean the file had been set aside; the store would then be empty and could
    // pass for one killed before its first commit.
    ASSERT_EQ(opened.message, "") << "after kill " << kills;
    int32_t frame = store.getInt("Frame");
    // No frame committed yet. That is acceptable only while no earlier round has left one, and
    // then there must be no keys at all.
    if (frame == 0) {
      EXPECT_TRUE(store.all().empty());
      EXPECT_EQ(lastFrame, 0);
      continue;
    }
    // 30 numbered keys plus "Half" and "Frame". With all of them on one number, the file shows a
    // single commit, including frames such as 14 that empty the store first.
    EXPECT_EQ(store.all().size(), 32u);
    for (int n = 0; n < 30; ++n) ASSERT_EQ(store.getInt("Key" + std::to_string(n)), frame);
    EXPECT_EQ(store.getFloat("Half"), static_cast<float>(frame) * 0.5f);
    // Equality is allowed, since a child may be killed before it commits anything new.
    EXPECT_GE(frame, lastFrame) << "a committed frame was lost";
    lastFrame = frame;
  }
  EXPECT_EQ(kills, 40);
  // Guards against passing for the wrong reason, with children killed too early to put commits at
  // risk.
  EXPECT_GT(lastFrame, 100) << "the writers hardly committed anything";
}

// --- default location ---------------------------------------------------------

class DefaultStorePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    save("XDG_DATA_HOME", xdg_);
    save("HOME", home_);
  }
  void TearDown() override {
    restore("XDG_DATA_HOME", xdg_);
    restore("HOME", home_);
  }

 private:
  static void save(const char* name, std::optional<std::string>& slot) {
    // Copies the text, because a later setenv may invalidate the pointer getenv returned. An unset
    // variable leaves the slot empty, which restore turns back into unset rather than into an
    // empty string.
    if (const char* v = std::getenv(name)) slot = v;
  }
  static void restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      setenv(name, slot->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> xdg_, home_;
};

TEST_F(DefaultStorePathTest, FollowsXdgDataHomeElseHome) {
  // The environment belongs to the whole process, so these changes would reach later tests if the
  // fixture did not put both variables back.
  setenv("HOME", "/home/player", 1);
  setenv("XDG_DATA_HOME", "/data/xdg", 1);
  EXPECT_EQ(defaultStorePath("delivery"), "/data/xdg/haul/delivery.db");
  setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_EQ(defaultStorePath("idle"), "/home/player/.local/share/haul/idle.db");
  setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(defaultStorePath("idle"), "/home/player/.local/share/haul/idle.db");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(defaultStorePath("walker"), "/home/player/.local/share/haul/walker.db");
}

}  // namespace
}  // namespace haul
