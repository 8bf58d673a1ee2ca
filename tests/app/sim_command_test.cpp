// The headless runner as a command: the report contract, determinism, and
// bad input (scene files, save files, command lines, input scripts).
#include "app/sim_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace haul {
using Json = nlohmann::json;
namespace {
namespace fs = std::filesystem;

// Runs the sim command inside the test process on a private copy of the assets, so that a test may
// damage scene and save files without touching the source tree. A test writes its input script or
// edits a scene, calls run(), then reads the exit code, the JSON report from out and the complaint
// from err. Each run() empties both streams first, so anything needed from an earlier run has to
// be copied out before the next one.
class SimCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests that run in parallel out of each
    // other's files.
    dir = fs::temp_directory_path() / ("haul-sim-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a killed process with the same id may have left behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(std::string(HAUL_SOURCE_DIR) + "/assets", dir / "assets", fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Takes the arguments by value: --assets is added to the copy, so a caller can pass the same
  // vector twice and get the same command line.
  int run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    args.insert(args.end(), {"--assets", (dir / "assets").string()});
    return runSimCommand(args, out, err);
  }
  void write(const fs::path& p, const std::string& text) {
    // Binary mode on both sides keeps the bytes as given, which the byte-for-byte comparisons of
    // save files depend on.
    std::ofstream f(p, std::ios::binary);
    f << text;
  }
  std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Edits one scene file of the copied assets.
  void editScene(const std::string& name, const std::function<void(Json&)>& edit) {
    fs::path p = dir / "assets" / "scenes" / (name + ".json");
    Json j = Json::parse(read(p));
    edit(j);
    write(p, j.dump(1));
  }
  Json objectById(Json& scene, const std::string& id) {
    for (auto& o : scene["objects"])
      if (o["id"] == id) return o;
    return nullptr;
  }
  fs::path dir;
  std::ostringstream out, err;
};

TEST_F(SimCommand, ReportHoldsStoreWatchesAndEventsInTimeOrder) {
  // The game starts on its launch screen, and the tap at 6 s is what moves it on to scene 1. With
  // 7 s to run, the level gets about one second of play.
  write(dir / "tap.txt", "# start\n6 tap 540 960\n");
  ASSERT_EQ(run({"--game", "delivery", "--fresh", "--seconds", "7", "--input", (dir / "tap.txt").string(), "--quiet",
                 "--watch", "ScoreText:Text.text", "--watch", "truck:PlayerController.playerstate"}),
            0)
      << err.str();
  Json r = Json::parse(out.str());
  EXPECT_EQ(r["game"], "delivery");
  EXPECT_EQ(r["scene"]["index"], 1);
  // 7 seconds at 60 frames a second.
  EXPECT_EQ(r["frames"], 420);
  EXPECT_EQ(r["store"]["Money"]["int"], 1200);
  EXPECT_EQ(r["store"]["TimesLaunched"]["int"], 1);
  EXPECT_EQ(r["watch"]["ScoreText:Text.text"], "1200");
  EXPECT_EQ(r["watch"]["truck:PlayerController.playerstate"], "Prepare");
  double last = 0;
  bool review = false, level = false;
  for (auto& e : r["events"]) {
    // Several events may carry the time of the same frame, so equal times are in order too.
    EXPECT_GE(e["t"].get<double>(), last);
    last = e["t"];
    if (e["kind"] == "log" && e["text"] == "Review launched 1 times") review = true;
    // Assigned from the time, so a load of scene 1 before the tap leaves the flag false unless a
    // later load sets it.
    if (e["kind"] == "scene" && e["index"] == 1) level = e["t"].get<double>() >= 6.0;
  }
  EXPECT_TRUE(review);
  EXPECT_TRUE(level);
}

// The publisher module is made once when the application loads, lives on
// through the scene switch and writes one line per pause and per resume.
TEST_F(SimCommand, ThePublisherModuleLogsPausesAndResumesAcrossSceneLoads) {
  // The second resume at 2 s has no pause before it and must write nothing: five focus events give
  // four lines, and the start line makes the five expected below.
  write(dir / "focus.txt", "1 pause\n2 resume\n2 resume\n6 tap 540 960\n7 pause\n8 resume\n");
  ASSERT_EQ(run({"--game", "walker", "--fresh", "--seconds", "9", "--input", (dir / "focus.txt").string(), "--quiet"}),
            0)
      << err.str();
  Json r = Json::parse(out.str());
  std::vector<std::pair<std::string, double>> lines;
  // Stays negative if scene 1 does not load, which then fails the first of the two checks at the
  // end.
  double sceneAt = -1;
  for (auto& e : r["events"]) {
    if (e["kind"] == "scene" && e["index"] == 1) sceneAt = e["t"];
    if (e["kind"] != "log") continue;
    std::string text = e["text"];
    if (text.rfind("Ardenvale:", 0) == 0) lines.emplace_back(text, e["t"].get<double>());
  }
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].first, "Ardenvale: started (no social service is contacted)");
  EXPECT_EQ(lines[0].second, 0.0);
  const char* want[] = {"paused", "resumed", "paused", "resumed"};
  const double at[] = {1, 2, 7, 8};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[static_cast<size_t>(i) + 1].first, std::string("Ardenvale: application ") + want[i]);
    // A script event takes effect on a frame, so its time may be a little off; 0.05 s is three
    // frames.
    EXPECT_NEAR(lines[static_cast<size_t>(i) + 1].second, at[i], 0.05);
  }
  EXPECT_GT(sceneAt, 2.0) << "the level loaded between the two pauses";
  EXPECT_LT(sceneAt, 7.0);
}

TEST_F(SimCommand, SameInputsGiveTheSameReport) {
  write(dir / "tap.txt", "6 tap 540 960\n6.5 down 540 1500\n6.9 move 600 1500\n7.2 up\n");
  // With --fresh the first run leaves no store values for the second, so both start from the same
  // state.
  std::vector<std::string> args = {
      "--game", "delivery", "--fresh", "--seconds", "8", "--input", (dir / "tap.txt").string(), "--quiet"};
  ASSERT_EQ(run(args), 0) << err.str();
  std::string first = out.str();
  ASSERT_EQ(run(args), 0) << err.str();
  // Compares the whole report as text, so a change in a single event time or in the order of keys
  // fails as well.
  EXPECT_EQ(first, out.str());
}

TEST_F(SimCommand, BadSceneFilesNameTheFileAndPlaceAndLeaveTheSaveAlone) {
  struct Case {
    const char* what;
    std::function<void(Json&)> edit;
    const char* pointer;
  } cases[] = {
      {"unknown component",
       [](Json& s) {
         // The pointer expects index 1 because gameManager has one component in the file and the
         // new one is appended after it.
         for (auto& o : s["objects"])
           if (o["id"] == "gameManager") o["components"].push_back({{"type", "Teleporter"}});
       },
       "/components/1/type"},
      {"wrong field type",
       [](Json& s) {
         for (auto& o : s["objects"])
           if (o["id"] == "gameManager") o["components"][0]["fields"]["buttonSettingBo"] = "yes";
       },
       "/components/0/fields/buttonSettingBo"},
      {"dangling reference",
       [](Json& s) {
         for (auto& o : s["objects"])
           if (o["id"] == "viewrig") o["components"][0]["fields"]["vcam1"] = "noSuchCamera";
       },
       "/fields/vcam1"},
  };
  fs::path save = dir / "save.db";
  write(dir / "tap.txt", "6 tap 540 960\n");
  // A good run first, so that there is a real save file whose bytes can be compared after each
  // failing run.
  ASSERT_EQ(run({"--game", "delivery", "--store", save.string(), "--seconds", "7", "--input",
                 (dir / "tap.txt").string(), "--quiet"}),
            0);
  std::string saved = read(save);
  fs::path scene = dir / "assets" / "scenes" / "delivery_level1.json";
  std::string good = read(scene);
  for (auto& c : cases) {
    // Each case starts again from the good file; otherwise the unknown component of the first case
    // would still be there and hide the fault of the second.
    write(scene, good);
    editScene("delivery_level1", c.edit);
    // Runs without --fresh on the same save, so the bad scene is met by a command that has a real
    // file to spoil.
    EXPECT_NE(run({"--game", "delivery", "--store", save.string(), "--seconds", "7", "--quiet"}), 0) << c.what;
    std::string e = err.str();
    EXPECT_NE(e.find("delivery_level1.json: "), std::string::npos) << c.what << ": " << e;
    EXPECT_NE(e.find(c.pointer), std::string::npos) << c.what << ": " << e;
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << c.what << ": one sentence: " << e;
    EXPECT_EQ(read(save), saved) << c.what << ": the save file must not change";
  }
}

TEST_F(SimCommand, ASaveFileThatIsNotADatabaseIsKeptAsideAndThePlayerIsTold) {
  fs::path save = dir / "save.db";
  write(save, "this is not a database, it is somebody's notes");
  // The run goes on and succeeds, and the player is told on err even though --quiet is given.
  ASSERT_EQ(run({"--game", "delivery", "--store", save.string(), "--seconds", "1", "--quiet"}), 0) << err.str();
  EXPECT_NE(err.str().find(save.string()), std::string::npos) << err.str();
  bool kept = false;
  // Matches on the start of the name only, so the test does not depend on what is added after
  // "unreadable".
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("save.db.unreadable", 0) == 0)
      kept = read(e.path()) == "this is not a database, it is somebody's notes";
  EXPECT_TRUE(kept) << "the unreadable file is kept with its bytes";
}

TEST_F(SimCommand, BadCommandLinesAndInputScripts) {
  write(dir / "bad.txt", "1 tap 10 10\n2 jump 3 4\n");
  // Each line is fine by itself; only the step back from 3 s to 2 s is wrong.
  write(dir / "late.txt", "3 up\n2 up\n");
  // Exit code 2 stands for a command line or input script that cannot be understood, 1 for a
  // well-formed command that fails when carried out, as with the game file that does not exist.
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  } cases[] = {
      {{"--seconds", "1"}, 2, "--game is required"},
      {{"--game", "delivery"}, 2, "give either --seconds or --frames"},
      {{"--game", "delivery", "--seconds", "x"}, 2, "--seconds takes a number"},
      {{"--game", "delivery", "--frames", "1.5"}, 2, "--frames takes a whole number"},
      {{"--game", "delivery", "--seconds", "1", "--watch", "nocolon"}, 2, "--watch takes OBJECT:Component.field"},
      {{"--game", "delivery", "--seconds", "1", "--watch", "a:Nope.x"}, 2, "no component type \"Nope\""},
      {{"--game", "delivery", "--seconds", "1", "--bogus"}, 2, "unknown option \"--bogus\""},
      {{"--game", "delivery", "--seconds", "1", "--input", (dir / "bad.txt").string()},
       2,
       "bad.txt: line 2: unknown verb \"jump\""},
      {{"--game", "delivery", "--seconds", "1", "--input", (dir / "late.txt").string()},
       2,
       "late.txt: line 2: events must be in time order"},
      {{"--game", "nosuchgame", "--fresh", "--seconds", "1"}, 1, "nosuchgame.json: cannot be opened"},
  };
  for (auto& c : cases) {
    auto args = c.args;
    EXPECT_EQ(run(args), c.code) << c.says;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << "expected \"" << c.says << "\" in: " << err.str();
  }
}

}  // namespace
}  // namespace haul
