// Tests of the `haul store` command on real files.
#include "app/store_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/store/store.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

// Drives the store command on a real file in a temporary directory and gathers exit code, output
// and error text of each call in one value. Calls share nothing but the file, so whatever one
// command sets must be on disk before the next can list it. The helper store() puts the file
// option in front of the words, while raw() passes them untouched for command lines that are wrong
// from the start. Code 0 means done, 1 a missing key or file, and 2 a bad command line.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class StoreCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/haul-store-command-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Only the path is made here; the file appears with the first set, and the tests on missing
    // files rely on that.
    file_ = (dir_ / "game.db").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `haul store --store FILE WORDS...`.
  Outcome store(std::vector<std::string> words) {
    words.insert(words.begin(), {"--store", file_});
    return raw(words);
  }
  static Outcome raw(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int code = runStoreCommand(args, out, err);
    return {code, out.str(), err.str()};
  }

  fs::path dir_;
  std::string file_;
};

TEST_F(StoreCommandTest, SetGetListAndDeleteAllRoundTrip) {
  EXPECT_EQ(store({"set", "Money", "int", "1200"}).code, 0);
  EXPECT_EQ(store({"set", "Fill", "float", "0.5"}).code, 0);
  EXPECT_EQ(store({"set", "Zeta", "float", "0.1"}).code, 0);
  // The lowest 32-bit value, whose positive counterpart does not fit in an int.
  EXPECT_EQ(store({"set", "Low", "int", "-2147483648"}).code, 0);
  // A leading plus is accepted but not kept: the list below shows 5.
  EXPECT_EQ(store({"set", "Plus", "int", "+5"}).code, 0);
  Outcome set = store({"set", "Money", "int", "1100"});  // overwrite
  EXPECT_EQ(set.code, 0);
  EXPECT_EQ(set.out, "");
  EXPECT_EQ(set.err, "");

  Outcome list = store({"list"});
  EXPECT_EQ(list.code, 0);
  // Sorted by key and not by time of writing: Money was set first but comes third, with the value
  // of its second set.
  EXPECT_EQ(list.out, "Fill float 0.5\nLow int -2147483648\nMoney int 1100\nPlus int 5\nZeta float 0.1\n");
  EXPECT_EQ(list.err, "");

  Outcome get = store({"get", "Money"});
  EXPECT_EQ(get.code, 0);
  EXPECT_EQ(get.out, "1100\n");
  EXPECT_EQ(store({"get", "Zeta"}).out, "0.1\n");

  // What the game reads is exactly what was typed.
  {
    // The block closes this store before the next command opens the same file.
    Store game;
    ASSERT_TRUE(game.open(file_).ok);
    // Compared without a tolerance, so the text 0.1 must have become the very float that 0.1f is.
    EXPECT_EQ(game.get("Zeta"), (StoreValue{StoreValue::Kind::Float, 0, 0.1f}));
    EXPECT_EQ(game.getInt("Money"), 1100);
  }

  EXPECT_EQ(store({"set", "Money", "float", "2.5"}).code, 0);  // a set may change the type
  EXPECT_EQ(store({"list"}).out.find("Money float 2.5\n") != std::string::npos, true);

  EXPECT_EQ(store({"delete-all"}).code, 0);
  Outcome empty = store({"list"});
  // An existing store without values lists as success with no output, unlike a missing file, which
  // gives code 1.
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.out, "");
}

TEST_F(StoreCommandTest, GetOfAMissingKeySaysSo) {
  ASSERT_EQ(store({"set", "Money", "int", "1"}).code, 0);
  Outcome get = store({"get", "Level"});
  EXPECT_EQ(get.code, 1);
  EXPECT_EQ(get.out, "");
  EXPECT_NE(get.err.find("\"Level\""), std::string::npos) << get.err;
  EXPECT_NE(get.err.find(file_), std::string::npos) << get.err;
}

TEST_F(StoreCommandTest, ReadingAFileThatIsNotThereDoesNotMakeOne) {
  for (const char* command : {"list", "get"}) {
    std::vector<std::string> words{command};
    // Without a key, get would be refused as a bad command line with code 2 before it looked at
    // the file.
    if (std::string(command) == "get") words.push_back("Money");
    Outcome run = store(words);
    EXPECT_EQ(run.code, 1) << command;
    EXPECT_NE(run.err.find(file_), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(StoreCommandTest, BadCommandLinesGetOneSentenceAndExitTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  const std::string f = "x.db";
  // The numeric limits are tried one step outside: 2147483648 is one above the highest int and
  // -2147483649 one below the lowest. 1e40 is a valid number but exceeds the largest float, about
  // 3.4e38.
  const Case cases[] = {
      {{}, "--store"},
      {{"list"}, "--store"},
      {{"--store"}, "--store"},
      {{"--store", ""}, "--store"},
      {{"--store", f}, "list"},
      {{"--store", f, "--store", f, "list"}, "more than once"},
      {{"--store", f, "--verbose", "list"}, "--verbose"},
      {{"--store", f, "frob"}, "frob"},
      {{"--store", f, "list", "extra"}, "list"},
      {{"--store", f, "delete-all", "now"}, "delete-all"},
      {{"--store", f, "get"}, "KEY"},
      {{"--store", f, "get", "A", "B"}, "KEY"},
      {{"--store", f, "get", ""}, "empty"},
      {{"--store", f, "set", "A", "int"}, "VALUE"},
      {{"--store", f, "set", "A", "double", "1"}, "double"},
      {{"--store", f, "set", "A", "int", "12x"}, "12x"},
      {{"--store", f, "set", "A", "int", "1.5"}, "1.5"},
      {{"--store", f, "set", "A", "int", ""}, "\"\""},
      {{"--store", f, "set", "A", "int", " 7"}, " 7"},
      {{"--store", f, "set", "A", "int", "2147483648"}, "range"},
      {{"--store", f, "set", "A", "int", "-2147483649"}, "range"},
      {{"--store", f, "set", "A", "int", "++1"}, "++1"},
      {{"--store", f, "set", "A", "float", "abc"}, "abc"},
      {{"--store", f, "set", "A", "float", "1.5f"}, "1.5f"},
      {{"--store", f, "set", "A", "float", "nan"}, "finite"},
      {{"--store", f, "set", "A", "float", "-inf"}, "finite"},
      {{"--store", f, "set", "A", "float", "1e40"}, "range"},
  };
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);  // a relative file that must not be created
  for (const Case& c : cases) {
    std::string shown;
    // Brackets make empty words and leading blanks visible in a failure message, as in [] or [ 7].
    for (const std::string& a : c.args) shown += "[" + a + "] ";
    Outcome run = raw(c.args);
    EXPECT_EQ(run.code, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    ASSERT_FALSE(run.err.empty()) << shown;
    // The first newline is also the last character, so the message is exactly one finished line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << shown << run.err;
  }
  // The working directory belongs to the whole process, so it is put back before teardown deletes
  // this one.
  fs::current_path(cwd);
  EXPECT_FALSE(fs::exists(dir_ / f));
}

TEST_F(StoreCommandTest, AnUnreadableFileIsKeptAsideAndReported) {
  const std::string garbage = "definitely not a database, only text that goes on and on";
  std::ofstream(file_, std::ios::binary) << garbage;
  Outcome run = store({"set", "Money", "int", "5"});
  // Neither success, since nothing was set, nor 2, since the command line itself is correct.
  EXPECT_NE(run.code, 0);
  EXPECT_NE(run.code, 2);
  std::string aside = file_ + ".unreadable-1";
  EXPECT_NE(run.err.find(aside), std::string::npos) << run.err;
  std::ifstream in(aside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
  // Looks at the output alone, so it holds whether the set left an empty store behind or no file.
  EXPECT_EQ(store({"list"}).out, "") << "the command was not carried out";
}

}  // namespace
}  // namespace haul
