// The commands against hostile input: saves that cannot be written or are
// locked, numbers and names on the command line, input scripts the file
// system refuses, text that is not UTF-8. Each case: the exit code, one
// sentence naming the file and place, and the save file's bytes unchanged.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/sim_command.h"
#include "app/store_command.h"
#include "platform/store/store.h"

namespace haul {
using Json = nlohmann::json;
namespace {

namespace fs = std::filesystem;

// Reads the file in binary so the comparison is byte for byte. The open is not checked: a file
// that is missing or cannot be opened gives an empty string, the same as an empty file.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each test gets its own temporary folder holding one real save, runs the commands in-process
// through sim() or storeCommand(), and then looks at three things: the returned exit code, the
// text in `out` and `err`, and a files() snapshot compared with one taken before the command. The
// snapshot has to be taken after the test has put its own input files in the folder, or those
// would count as changes.
class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array rather than a pointer to a literal, because mkdtemp overwrites the X's in
    // place with the name it chose.
    char pattern[] = "/tmp/haul-hostile-input-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    save = (dir / "save.db").string();
    // A save from an earlier run, as a player has one.
    Store s;
    ASSERT_TRUE(s.open(save).ok);
    // Later tests rely on these two values: Money must still read 4321, and TimesLaunched goes
    // from 3 to 4 when a run is saved.
    s.setInt("Money", 4321);
    s.setInt("TimesLaunched", 3);
    ASSERT_TRUE(s.commit());
  }
  void TearDown() override { fs::remove_all(dir); }

  // Takes the arguments by value so it can append to them. Both streams are emptied first, so
  // after the call they hold this run's text alone; a test that needs earlier output must copy it
  // before calling again.
  int sim(std::vector<std::string> args) {
    out.str("");
    err.str("");
    args.insert(args.end(), {"--assets", std::string(HAUL_SOURCE_DIR) + "/assets", "--quiet"});
    return runSimCommand(args, out, err);
  }
  int storeCommand(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return runStoreCommand(args, out, err);
  }
  // The save and everything beside it (files above 1 MiB by size and time).
  std::map<std::string, std::string> files() {
    // Keyed by file name, so comparing two snapshots shows files that were created, removed or
    // renamed as well as changed bytes, including anything left beside the save.
    std::map<std::string, std::string> all;
    for (auto& e : fs::directory_iterator(dir)) {
      std::error_code ec;
      // This test comes before any read: opening a pipe that has no writer would block the whole
      // test. Folders and pipes are therefore recorded by name with a fixed marker.
      if (!e.is_regular_file(ec)) {
        all[e.path().filename().string()] = "<not a file>";
      } else if (e.file_size(ec) > (size_t{1} << 20)) {
        // The oversized inputs: their size and time say whether anything wrote them.
        all[e.path().filename().string()] = std::to_string(e.file_size(ec)) + " bytes at " +
                                            std::to_string(e.last_write_time(ec).time_since_epoch().count());
      } else {
        all[e.path().filename().string()] = readBytes(e.path());
      }
    }
    return all;
  }
  // Exactly one line on stderr holding every part of `says`.
  void expectOneSentence(const std::vector<std::string>& says, const std::string& what) {
    // Counting newlines makes a second message fail the test even when the first holds all the
    // expected parts, and silence fails it too.
    std::string e = err.str();
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << what << ": " << e;
    for (const std::string& part : says)
      EXPECT_NE(e.find(part), std::string::npos) << what << ": " << part << " in " << e;
  }
  fs::path dir;
  std::string save;
  std::ostringstream out, err;
};

TEST_F(HostileInput, ALockedSaveIsToldAtOnceNeverWaitedOnAndEndsNonZero) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(save.c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock right away, while a plain BEGIN would wait for the first
  // statement that needs it. Nothing is written under the lock, so the save's contents stay as
  // SetUp left them.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Taken while the lock is already held, so whatever the lock itself does to the folder is part
  // of the baseline.
  auto before = files();
  // 120 frames: with a one-second wait per frame this would take minutes.
  EXPECT_EQ(sim({"--game", "delivery", "--store", save, "--frames", "120", "--report", (dir / "r.json").string()}), 1);
  expectOneSentence({"Progress is not being saved to " + save, "another program holds a lock on it"}, "locked");
  auto after = files();
  // The report is the one file this run is meant to create; everything else must match.
  after.erase("r.json");
  EXPECT_TRUE(after == before) << "nothing reached the save";
  Json report = Json::parse(readBytes(dir / "r.json"));
  // The save holds 3 and this launch adds 1 in memory, so the report says 4 while the file still
  // says 3.
  EXPECT_EQ(report["store"]["TimesLaunched"]["int"], 4) << "the run went on with its changes kept";
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // Once the lock is gone the next run saves normally.
  EXPECT_EQ(sim({"--game", "delivery", "--store", save, "--frames", "2"}), 0) << err.str();
  Store s;
  ASSERT_TRUE(s.openForReading(save).ok);
  // Again 3 + 1 = 4. If the locked run's count had reached the file, this would be 5.
  EXPECT_EQ(s.getInt("TimesLaunched"), 4);
}

TEST_F(HostileInput, SimNumbersNamesAndInputsAreCheckedBeforeAnythingIsWritten) {
  // A command that opened this pipe without first checking its type would hang here instead of
  // failing.
  ASSERT_EQ(mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
  fs::create_directories(dir / "folder.txt");
  { std::ofstream huge(dir / "huge.txt"); }
  // One byte over the limit: 64 MiB is 67108864 bytes and the file becomes 67108865. Growing it by
  // resize avoids writing that much data.
  fs::resize_file(dir / "huge.txt", (size_t{64} << 20) + 1);
  std::ofstream(dir / "press.txt") << "# the start screen\n6 tap 540 960\n7 press NoSuchButton\n";
  std::ofstream(dir / "far.txt") << "1 tap 1e300 5\n";
  std::ofstream(dir / "bytes.txt") << "1 press \xff\xfe\n";
  const std::string base[] = {"--game", "delivery", "--store", save};
  // In this table, code 2 goes with malformed options and scripts that are refused, code 1 with a
  // scene or element the game cannot supply. Several numbers sit just past a boundary:
  // 18446744073709551616 is 2^64, one more than a 64-bit seed can hold, and scene 4294967297 is
  // 2^32 + 1, which would turn into scene 1 if cut to 32 bits. 0.001 seconds at 0.016667 per frame
  // is about 0.06 of a frame, hence "makes no frame".
  struct Case {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> says;
  } cases[] = {
      {{"--seed", "1e30", "--frames", "5"},
       2,
       {"--seed takes a whole number from 0 to 18446744073709551615, not \"1e30\""}},
      {{"--seed", "-1", "--frames", "5"}, 2, {"--seed takes a whole number"}},
      {{"--seed", "18446744073709551616", "--frames", "5"}, 2, {"--seed takes a whole number"}},
      {{"--frames", "0"}, 2, {"--frames takes a whole number from 1 to 100000000, not \"0\""}},
      {{"--frames", "99999999999999999999"}, 2, {"--frames takes a whole number"}},
      {{"--frames", "1e3"}, 2, {"--frames takes a whole number"}},
      {{"--seconds", "0"}, 2, {"--seconds 0.000000 at --dt 0.016667 makes no frame"}},
      {{"--seconds", "0.001"}, 2, {"makes no frame"}},
      {{"--seconds", "1e300"}, 2, {"makes more than 100000000 frames"}},
      {{"--seconds", "1", "--dt", "1e-300"}, 2, {"makes more than 100000000 frames"}},
      {{"--frames", "5", "--scene", "4294967297"}, 1, {"--scene: 4294967297 is not a build index of delivery"}},
      {{"--frames", "5", "--scene", "99"}, 1, {"the build list has no scene at index 99"}},
      {{"--frames", "5", "--scene", "\xff"}, 1, {"--scene: \"\\xFF\" is not UTF-8 text"}},
      {{"--frames", "5", "--watch", "a\xff:Text.text"}, 2, {"--watch takes UTF-8 text, not \"a\\xFF:Text.text\""}},
      {{"--frames", "5", "--input", (dir / "pipe.txt").string()},
       2,
       {(dir / "pipe.txt").string() + ": cannot be opened (it is a pipe, socket or device, not a regular file)"}},
      {{"--frames", "5", "--input", (dir / "folder.txt").string()},
       2,
       {(dir / "folder.txt").string() + ": cannot be opened (it is a folder, not a file)"}},
      {{"--frames", "5", "--input", (dir / "huge.txt").string()},
       2,
       {(dir / "huge.txt").string() + ": cannot be opened (it is larger than 64 MiB)"}},
      {{"--frames", "5", "--input", (dir / "far.txt").string()}, 2, {"far.txt: line 1: X and Y must lie within"}},
      {{"--frames", "5", "--input", (dir / "bytes.txt").string()},
       2,
       {"bytes.txt: line 1: \"press\" takes UTF-8 text"}},
      {{"--frames", "500", "--input", (dir / "press.txt").string()},
       1,
       {(dir / "press.txt").string() + ": line 3: no scene of delivery has an interface element \"NoSuchButton\""}},
  };
  auto before = files();
  for (const Case& c : cases) {
    std::vector<std::string> args(std::begin(base), std::end(base));
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Many cases begin with the same "--frames 5", so the last argument is added to tell them
    // apart in a failure message.
    std::string what = c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args.back() : "");
    EXPECT_EQ(sim(args), c.code) << what << ": " << err.str();
    // With no newline in the text, find gives npos, and npos + 1 wraps to 0. The result is then an
    // empty string, which fails the one-line check below.
    std::string firstLine = err.str().substr(0, err.str().find('\n') + 1);
    err.str(firstLine);  // usage errors add the usage line after the sentence
    expectOneSentence(c.says, what);
    EXPECT_TRUE(files() == before) << what << ": the save must not change";
  }
}

TEST_F(HostileInput, TextThatIsNotUtf8IsRefusedWhereItEntersOrEscapedWhereItLeaves) {
  // Another program wrote a key that is not UTF-8 into the save.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(save.c_str(), &db), SQLITE_OK);
    // The hex bytes spell "Money" followed by 0xFF, a byte that cannot occur in UTF-8. The cast
    // keeps the bytes as they are, so this becomes a second key next to the real "Money".
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO kv VALUES(CAST(X'4D6F6E6579FF' AS TEXT), 0, 7)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  // The save still plays, and the report is still valid JSON.
  ASSERT_EQ(sim({"--game", "delivery", "--store", save, "--frames", "3", "--report", (dir / "r.json").string()}), 0)
      << err.str();
  // The parser throws on ill-formed UTF-8, so a raw 0xFF in the report would already fail here.
  Json report = Json::parse(readBytes(dir / "r.json"));
  EXPECT_EQ(report["store"]["Money"]["int"], 4321);
  // EF BF BD is U+FFFD, the replacement character, standing in for the bad byte. The two keys stay
  // distinct in the report: 4321 under one, 7 under the other.
  EXPECT_EQ(report["store"]["Money\xEF\xBF\xBD"]["int"], 7) << report["store"].dump();

  // `haul store list` shows the byte escaped; `set` refuses such a key.
  auto before = files();
  EXPECT_EQ(storeCommand({"--store", save, "list"}), 0) << err.str();
  EXPECT_NE(out.str().find("Money\\xFF int 7\n"), std::string::npos) << out.str();
  EXPECT_TRUE(files() == before);
  EXPECT_EQ(storeCommand({"--store", save, "set", "Level\xfe", "int", "3"}), 2);
  EXPECT_EQ(err.str(), "The KEY \"Level\\xFE\" is not UTF-8 text.\n");
  EXPECT_TRUE(files() == before);
}

TEST_F(HostileInput, StoreListAndGetNeverChangeMoveOrCreateAFile) {
  ASSERT_EQ(mkfifo((dir / "pipe.db").c_str(), 0600), 0);
  std::ofstream(dir / "notes.db") << "somebody's notes";
  struct Case {
    std::string file;
    std::vector<std::string> command;
    int code;
    // Empty for the cases that succeed, where stderr must be empty as well.
    std::string says;
  } cases[] = {
      {save, {"list"}, 0, ""},
      {save, {"get", "Money"}, 0, ""},
      {(dir / "notes.db").string(),
       {"list"},
       1,
       "The saved progress in " + (dir / "notes.db").string() + " could not be read (it is not a database file)."},
      {(dir / "notes.db").string(), {"get", "Money"}, 1, "could not be read (it is not a database file)"},
      {(dir / "pipe.db").string(), {"list"}, 1, "it is a pipe, socket or device, not a regular file"},
      {(dir / "absent.db").string(), {"get", "Money"}, 1, "There is no store file at " + (dir / "absent.db").string()},
      {dir.string(), {"list"}, 1, "because it is a folder"},
  };
  // The snapshot holds notes.db and the pipe but no absent.db, so moving the notes aside or
  // creating the absent store would both show up as a difference.
  auto before = files();
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--store", c.file};
    args.insert(args.end(), c.command.begin(), c.command.end());
    EXPECT_EQ(storeCommand(args), c.code) << c.file << " " << c.command[0] << ": " << err.str();
    if (c.code == 0) {
      EXPECT_EQ(err.str(), "") << c.file;
    } else {
      expectOneSentence({c.says}, c.file + " " + c.command[0]);
    }
    EXPECT_TRUE(files() == before) << c.file << " " << c.command[0];
  }
  // The loop looks at exit codes and stderr; this checks stdout, where `get` prints the bare value
  // and a newline, without the key or type that `list` shows.
  EXPECT_EQ(storeCommand({"--store", save, "get", "Money"}), 0);
  EXPECT_EQ(out.str(), "4321\n");
}

}  // namespace
}  // namespace haul
