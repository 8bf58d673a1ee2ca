// The desktop player's session without a window: a played session with
// uneven display frames is recorded and replays headless to the same
// scenes, store and events; watched files reload the running scene with
// the store kept, and a file that no longer checks leaves it running and
// says why; the level picker starts any scene of the build list.
#include "app/play_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/sim_command.h"
#include "core/radar_value.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"

namespace haul {
using Json = nlohmann::json;
namespace {

namespace fs = std::filesystem;

std::string sourceAssets() {
  return std::string(HAUL_SOURCE_DIR) + "/assets";
}

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() /
           ("haul_play_session_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

Json storeJson(const Store& store) {
  Json j = Json::object();
  for (auto& [k, v] : store.all()) j[k] = v.kind == StoreValue::Kind::Int ? Json{{"int", v.i}} : Json{{"float", v.f}};
  return j;
}

StoreSetting intSetting(const std::string& key, int32_t v) {
  return {key, {StoreValue::Kind::Int, v, 0}};
}

// A person at the desktop: display frames of uneven length, the mouse fed
// to the engine's input the way the window feeds it.
class Person {
 public:
  explicit Person(PlaySession& play) : play_(play) {}
  void wait(double seconds) {
    double until = wall_ + seconds;
    while (wall_ < until) frame();
  }
  void frame() {
    static const double kFrames[] = {0.007, 0.023, 0.016, 0.041, 0.012, 0.05, 0.0166, 0.033, 0.004, 0.019};
    double dt = kFrames[k_++ % 10];
    wall_ += dt;
    play_.watchTick(wall_);
    play_.advance(dt);
  }
  Input& input() { return play_.engine().input(); }
  void down(Vec2 at) {
    input().setPointerPosition(at);
    input().setPointerDown(true);
  }
  void move(Vec2 at) { input().setPointerPosition(at); }
  void up() { input().setPointerDown(false); }
  void click(Vec2 at) {
    down(at);
    wait(0.06);
    up();
  }
  double wall() const { return wall_; }

 private:
  PlaySession& play_;
  double wall_ = 0;
  size_t k_ = 0;
};

std::vector<std::string> replayArgs(const std::string& recording) {
  std::istringstream in(recording);
  for (std::string line; std::getline(in, line);) {
    const std::string prefix = "# replay: haul sim ";
    if (line.rfind(prefix, 0) != 0) continue;
    std::istringstream words(line.substr(prefix.size()));
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    return args;
  }
  return {};
}

TEST(PlaySessionRecording, APlayedSessionReplaysHeadlessToTheSameScenesStoreAndEvents) {
  TempDir dir;
  PlaySessionOptions o;
  o.session.game = "delivery";
  o.session.assetsDir = sourceAssets();
  o.session.fresh = true;
  o.session.scene = "1";
  o.session.storeSettings = {intSetting("Level", 1), intSetting("Money", 300)};
  o.recordPath = dir.file("run.txt");
  o.collectEvents = true;
  std::ostringstream notices;
  // Scene singletons are per process: the session ends before the replay runs.
  auto session = std::make_unique<PlaySession>(notices);
  PlaySession& play = *session;
  std::vector<std::string> problems;
  ASSERT_TRUE(play.open(o, problems)) << problems.at(0);

  Person p(play);
  Vec2 settings;
  ASSERT_TRUE(play.engine().ui().elementCentre("hud/settingsButton", settings));
  p.wait(0.5);
  p.click(settings);  // opens the settings panel
  p.wait(0.4);
  ASSERT_TRUE(play.engine().activeScene()->findByFileId("hud/settingsPanel")->activeInHierarchy());
  p.click(settings);  // and closes it
  p.wait(12);         // the boxes load; the loading area starts the run
  p.down({540, 1300});
  p.wait(1.5);
  for (int i = 0; i < 20; ++i) {  // a sideways swipe while driving
    p.move({540.0f + 6.5f * static_cast<float>(i), 1300});
    p.frame();
  }
  p.wait(1.0);
  p.up();  // brake
  p.wait(1.2);
  p.down({700, 1100});
  p.up();  // a tap quicker than one display frame
  p.wait(0.3);
  p.down({600, 1200});
  p.wait(2.0);
  p.up();
  p.wait(0.7);
  std::string problem;
  ASSERT_TRUE(play.finish(problem)) << problem;

  std::ifstream f(o.recordPath);
  std::stringstream text;
  text << f.rdbuf();
  const std::string recording = text.str();
  for (const char* verb : {" down ", " move ", " up\n"}) EXPECT_NE(recording.find(verb), std::string::npos) << verb;
  EXPECT_NE(recording.find("# game delivery, starting at scene 1"), std::string::npos);
  EXPECT_NE(recording.find("Money=int:300"), std::string::npos) << "the store at the start is in the header";

  // The session really played: boxes loaded, the brake sounded, money came in.
  auto sounded = [&](const std::string& clip) {
    for (const Json& e : play.events())
      if (e["kind"] == "sound" && e["clip"] == clip) return true;
    return false;
  };
  EXPECT_TRUE(sounded("audio5"));
  EXPECT_TRUE(sounded("audio3"));

  const long frames = play.frames();
  const int scene = play.engine().scenes().activeIndex();
  const Json store = storeJson(play.store());
  const Json events = play.events();
  session.reset();

  std::vector<std::string> args = replayArgs(recording);
  ASSERT_FALSE(args.empty()) << recording.substr(0, 600);
  std::string report = dir.file("report.json");
  args.insert(args.end(), {"--assets", sourceAssets(), "--report", report, "--quiet"});
  std::ostringstream out, err;
  ASSERT_EQ(runSimCommand(args, out, err), 0) << err.str();
  Json r = Json::parse(std::ifstream(report));
  EXPECT_EQ(r["frames"].get<long>(), frames);
  EXPECT_EQ(r["scene"]["index"].get<int>(), scene);
  EXPECT_EQ(r["store"], store);
  // The first event that differs, if any, with its time.
  for (size_t i = 0; i < std::min(r["events"].size(), events.size()); ++i)
    ASSERT_EQ(r["events"][i], events[i]) << "event " << i << " of " << events.size();
  EXPECT_EQ(r["events"].size(), events.size());
}

// Watched files, on a copy of the assets so that they can be edited.
class PlaySessionWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"games", "scenes", "prefabs"})
      fs::copy(fs::path(sourceAssets()) / folder, dir.path / folder, fs::copy_options::recursive);
    scenePath = dir.file("scenes/delivery_level1.json");
    original = read(scenePath);
    PlaySessionOptions o;
    o.session.game = "delivery";
    o.session.assetsDir = dir.path.string();
    o.session.fresh = true;
    o.session.scene = "1";
    o.session.storeSettings = {intSetting("Level", 1), intSetting("Money", 4321)};
    o.watchAssets = true;
    std::vector<std::string> problems;
    ASSERT_TRUE(play.open(o, problems)) << problems.at(0);
    person.wait(1.0);
  }
  static std::string read(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Writes a file as an editor or the generator would, with a new stamp.
  void write(const std::string& path, const std::string& text) {
    auto stamp = fs::last_write_time(path);
    std::ofstream(path, std::ios::trunc) << text;
    fs::last_write_time(path, stamp + std::chrono::seconds(++edits));
  }
  std::string withRadarLimit(int limit) {
    Json j = Json::parse(original);
    // Level 1's radar is an instance of the radar prefab; its limit is an override.
    for (Json& obj : j["objects"])
      if (obj["id"] == "radar") obj["overrides"][""]["components"]["RadarValue"]["Limit"] = limit;
    return j.dump(1);
  }
  int radarLimit() {
    SceneObject* radar = play.engine().activeScene()->findByFileId("radar");
    return radar ? radar->getComponent<RadarValue>()->Limit : -1;
  }
  // Plays on until the session has reloaded `count` times; the wall time it took.
  double untilReloads(int count, double limit = 3.0) {
    double from = person.wall();
    while (play.reloads() < count && person.wall() - from < limit) person.frame();
    return person.wall() - from;
  }

  TempDir dir;
  std::string scenePath, original;
  std::ostringstream notices;
  PlaySession play{notices};
  Person person{play};
  int edits = 0;
};

TEST_F(PlaySessionWatch, AnEditedSceneFileReloadsTheRunningSceneWithinASecondWithTheStoreKept) {
  ASSERT_EQ(radarLimit(), 50);
  play.store().setInt("Marker", 7);  // something the session wrote while playing
  Handle<SceneObject> before = play.engine().activeScene()->findByFileId("truck");
  write(scenePath, withRadarLimit(45));
  double took = untilReloads(1);
  ASSERT_EQ(play.reloads(), 1) << notices.str();
  EXPECT_LT(took, 1.0);
  EXPECT_FALSE(before) << "the old scene is gone";
  EXPECT_EQ(play.engine().scenes().activeIndex(), 1);
  EXPECT_EQ(radarLimit(), 45) << "the scene came from the edited file";
  EXPECT_EQ(play.store().getInt("Money"), 4321);
  EXPECT_EQ(play.store().getInt("Marker"), 7);
  EXPECT_EQ(play.store().getInt("Level"), 1);
  EXPECT_TRUE(play.notice().empty());

  // An edit of a scene that is not running is checked but reloads nothing.
  std::string other = dir.file("scenes/delivery_level2.json");
  write(other, read(other));
  person.wait(1.0);
  EXPECT_EQ(play.reloads(), 1);
}

TEST_F(PlaySessionWatch, APrefabOrTheGameFileReloadsTheRunningSceneToo) {
  std::string hud = dir.file("prefabs/hud.json");
  std::string text = read(hud);
  text.replace(text.find("HOLD TO DRIVE"), 13, "HOLD TO ROLL");
  write(hud, text);
  untilReloads(1);
  ASSERT_EQ(play.reloads(), 1) << notices.str();
  EXPECT_EQ(play.engine().activeScene()->findByFileId("hud/homeTitle")->getComponent<Text>()->text, "HOLD TO ROLL");

  std::string game = dir.file("games/delivery.json");
  write(game, read(game));
  untilReloads(2);
  EXPECT_EQ(play.reloads(), 2);
  EXPECT_EQ(play.engine().scenes().activeIndex(), 1);
  EXPECT_EQ(play.store().getInt("Money"), 4321);
}

TEST_F(PlaySessionWatch, AnEditThatNoLongerChecksLeavesTheSceneRunningAndSaysWhy) {
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  };
  std::string unknownField = withRadarLimit(50);
  unknownField.replace(unknownField.find("\"Limit\""), 7, "\"Limitt\"");
  for (const Case& c : {Case{"broken JSON", original.substr(0, original.size() / 2), "line"},
                        Case{"an unknown field", unknownField, "Limitt"}}) {
    SCOPED_TRACE(c.what);
    Handle<SceneObject> running = play.engine().activeScene()->findByFileId("truck");
    int reloads = play.reloads();
    notices.str("");
    write(scenePath, c.text);
    person.wait(1.0);
    EXPECT_EQ(play.reloads(), reloads);
    EXPECT_TRUE(running) << "the running scene is kept";
    ASSERT_FALSE(play.notice().empty());
    EXPECT_NE(play.notice().find("delivery_level1.json"), std::string::npos) << play.notice();
    EXPECT_NE(play.notice().find(c.says), std::string::npos) << play.notice();
    EXPECT_NE(notices.str().find(play.notice()), std::string::npos) << "and on stderr: " << notices.str();
    person.wait(0.5);
    EXPECT_TRUE(running) << "it plays on";

    write(scenePath, original);  // mended: it reloads and the notice goes
    untilReloads(reloads + 1);
    EXPECT_EQ(play.reloads(), reloads + 1);
    EXPECT_TRUE(play.notice().empty());
  }
}

TEST_F(PlaySessionWatch, ThePickerStartsAnySceneOfTheBuildListOnTheSameStore) {
  int count = play.engine().scenes().sceneCount();
  ASSERT_GE(count, 3);
  for (int index : {count - 1, 2, 1}) {  // 0 is the launch screen: a first launch there grants money
    SCOPED_TRACE(index);
    ASSERT_TRUE(play.loadLevel(index)) << play.notice();
    person.wait(0.2);
    EXPECT_EQ(play.engine().scenes().activeIndex(), index);
    EXPECT_EQ(play.store().getInt("Money"), 4321);
  }
  EXPECT_FALSE(play.loadLevel(count)) << "past the end of the build list";
  EXPECT_NE(play.notice().find("no scene at index"), std::string::npos) << play.notice();
  EXPECT_EQ(play.engine().scenes().activeIndex(), 1) << "the running scene is kept";
}

}  // namespace
}  // namespace haul
