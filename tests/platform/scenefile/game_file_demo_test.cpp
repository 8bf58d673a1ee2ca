// The demo a game file names: read when it is right, one problem naming the
// place when it is not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/scenefile/asset_library.h"

namespace haul {
namespace {
namespace fs = std::filesystem;

// Writes a small asset folder to disk and reads game files from it that differ only in their demo
// entry. SetUp lays down one scene and one demo file, read() rewrites the same game file on each
// call, and TearDown removes the folder. The process id in the folder's name keeps test processes
// running side by side apart, and clearing it first removes what an earlier run may have left.
class GameFileDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("haul-gamefile-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "games");
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "demos");
    std::ofstream(dir / "scenes" / "a.json") << "{\"name\": \"a\", \"objects\": []}\n";
    std::ofstream(dir / "demos" / "a.txt") << "1 tap 540 960\n";
  }
  void TearDown() override { fs::remove_all(dir); }
  bool read(const std::string& demo, GameInfo& info, std::vector<std::string>& problems) {
    std::string path = (dir / "games" / "g.json").string();
    // `demo` goes in as raw JSON, so a case can pass a value of the wrong type; an empty one
    // leaves the key out. The stream is a temporary, closed at the end of this statement, so the
    // text is on disk before it is read.
    std::ofstream(path) << "{\"game\": \"g\", \"scenes\": [\"a\"]" << (demo.empty() ? "" : ", \"demo\": " + demo)
                        << "}\n";
    return readGameFile(dir.string(), path, info, problems);
  }
  fs::path dir;
};

TEST_F(GameFileDemo, ANamedDemoIsReadAndAMissingOneIsNoProblem) {
  GameInfo info;
  std::vector<std::string> problems;
  ASSERT_TRUE(read("{\"input\": \"a.txt\", \"seconds\": 12.5}", info, problems)) << problems[0];
  EXPECT_EQ(info.demoInput, "a.txt");
  EXPECT_EQ(info.demoSeconds, 12.5);
  EXPECT_EQ(info.demoPath(dir.string()), (dir / "demos" / "a.txt").string());
  // The same `info` is passed again, so the name from the first read must be cleared.
  ASSERT_TRUE(read("", info, problems));
  EXPECT_TRUE(info.demoInput.empty());
}

TEST_F(GameFileDemo, ABadDemoEntryIsOneProblemAtItsPlace) {
  struct Case {
    const char* demo;
    const char* where;
  };
  const Case cases[] = {
      {"\"a.txt\"", "/demo: expected an object"},
      {"{\"input\": \"b.txt\", \"seconds\": 5}", "/demo/input: no demo file"},
      {"{\"input\": \"../a.txt\", \"seconds\": 5}", "/demo/input: expected the name of a file in demos/"},
      {"{\"input\": \"a.txt\"}", "/demo/seconds:"},
      {"{\"input\": \"a.txt\", \"seconds\": 0}", "/demo/seconds:"},
      {"{\"input\": \"a.txt\", \"seconds\": 5, \"speed\": 2}", "/demo/speed: unknown key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.demo);
    // Fresh for each case, so the count below covers that case alone.
    GameInfo info;
    std::vector<std::string> problems;
    EXPECT_FALSE(read(c.demo, info, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(c.where), std::string::npos) << problems[0];
  }
}

}  // namespace
}  // namespace haul
