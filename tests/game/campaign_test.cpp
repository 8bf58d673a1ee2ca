// The delivery campaign on the real files: every level's committed script
// played from the launch screen, the whole campaign from a fresh store under
// a person's timing, a run into each kind of hazard, and the level data's
// placement along the road.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "app/input_script.h"
#include "core/player_controller.h"
#include "core/score_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/camera/virtual_camera.h"
#include "platform/path/road_path.h"
#include "support/game_fixture.h"

namespace haul::testing {
using S = PlayerController::PlayerState;
namespace {

constexpr int kLastLevel = 19;

std::vector<InputEvent> readScript(const std::string& name) {
  std::vector<InputEvent> events;
  std::string problem;
  EXPECT_TRUE(readInputScript(assetsDir() + "/demos/" + name, events, problem)) << problem;
  return events;
}

// A person's timing: each gesture (events less than 0.25 s apart, such as a
// swipe) comes early or late as a whole by `shift(gesture index)` seconds.
std::vector<InputEvent> retime(std::vector<InputEvent> events, const std::function<double(int)>& shift) {
  int gesture = -1;
  double last = -1e9, offset = 0;
  for (InputEvent& e : events) {
    if (e.time - last >= 0.25) offset = shift(++gesture);
    last = e.time;
    e.time = std::max(0.0, e.time + offset);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.time < b.time; });
  return events;
}

struct Timing {
  const char* name;
  std::function<double(int)> shift;
};

std::vector<Timing> timings() {
  auto jitter = [](unsigned seed) {
    auto rng = std::make_shared<std::mt19937>(seed);
    return [rng](int) { return std::uniform_real_distribution<double>(-0.2, 0.2)(*rng); };
  };
  return {
      {"exact", [](int) { return 0.0; }},
      {"all 0.2 s late", [](int) { return 0.2; }},
      {"all 0.2 s early", [](int) { return -0.2; }},
      {"alternately 0.2 s late and early", [](int i) { return i % 2 ? -0.2 : 0.2; }},
      {"alternately 0.2 s early and late", [](int i) { return i % 2 ? 0.2 : -0.2; }},
      {"jittered, seed 1", jitter(1)},
      {"jittered, seed 2", jitter(2)},
      {"jittered, seed 3", jitter(3)},
  };
}

// Plays one level's script from the launch screen on the fixture's store.
struct LevelRun {
  bool finished = false;  // reached Finish (or Final on the last level)
  bool replayed = false;  // after Final, a tap reloaded the same level
  bool died = false;
  int indexAfter = -1;
  std::string problem;
};

LevelRun playLevel(GameFixture& g, int level, const std::vector<InputEvent>& script) {
  LevelRun run;
  g.load(0);
  // Script times count from the launch; this launch comes after the levels already played.
  const double start = g.engine->time();
  std::vector<InputEvent> shifted = script;
  for (InputEvent& e : shifted) e.time += start;
  InputScriptPlayer feeder(shifted);
  const double end = start + script.back().time + 6.0;
  Handle<SceneObject> truck;
  while (g.engine->time() < end) {
    std::string problem;
    if (!feeder.feed(*g.engine, problem)) {
      run.problem = problem;
      break;
    }
    g.frame();
    int index = g.engine->scenes().activeIndex();
    if (index != level) {
      if (index > 0) {
        run.indexAfter = index;
        break;
      }
      continue;
    }
    if (!truck) {
      if (run.finished && level == kLastLevel) {  // Final, then a tap: a fresh copy of the level
        run.replayed = true;
        run.indexAfter = index;
        break;
      }
      truck = g.find("truck");
    }
    if (PlayerController* p = g.scene().findObjectOfType<PlayerController>()) {
      S want = level == kLastLevel ? S::Final : S::Finish;
      run.finished |= p->playerstate == want;
      run.died |= p->playerstate == S::Died;
    }
  }
  return run;
}

class Campaign : public ::testing::TestWithParam<int> {};

// The whole campaign from a fresh store, one timing per case.
TEST_P(Campaign, EveryLevelFinishesFromAFreshStoreAndTheLastReplays) {
  const Timing timing = timings()[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(timing.name);
  GameFixture g{"delivery"};
  for (int level = 1; level <= kLastLevel; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    int before = g.store().getInt("Level");
    ASSERT_EQ(before, level == 1 ? 0 : level) << "the store holds the level about to be played";
    LevelRun run =
        playLevel(g, level, retime(readScript("delivery_level" + std::to_string(level) + ".txt"), timing.shift));
    ASSERT_TRUE(run.problem.empty()) << run.problem;
    EXPECT_FALSE(run.died);
    ASSERT_TRUE(run.finished);
    if (level < kLastLevel) {
      EXPECT_EQ(run.indexAfter, level + 1);
      EXPECT_EQ(g.store().getInt("Level"), level + 1);
    } else {
      EXPECT_TRUE(run.replayed) << "a tap after Final plays the last level again";
      EXPECT_EQ(g.store().getInt("Level"), kLastLevel);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Timings, Campaign, ::testing::Range(0, 8), [](const ::testing::TestParamInfo<int>& i) {
  std::string n = timings()[static_cast<size_t>(i.param)].name;
  std::string out;
  for (char c : n) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
});

// Every level the stored "Level" can reach is in the build and has its own
// truck run: the campaign never loads a placeholder.
TEST(CampaignBuild, EveryReachableLevelIsARealRun) {
  GameFixture g{"delivery"};
  for (int level = 1; level <= kLastLevel; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    g.load(level);
    ASSERT_TRUE(g.find("truck"));
    ASSERT_TRUE(g.find("roadPath"));
    EXPECT_TRUE(g.find("store"));
    EXPECT_TRUE(g.find("finishLine"));
    EXPECT_EQ(g.scene().name(), "delivery_level" + std::to_string(level));
  }
  EXPECT_EQ(g.engine->scenes().sceneCount(), kLastLevel + 1) << "the launch screen and the 19 levels";
}

// Triggers placed on the road at a distance sit on the road curve the truck follows.
TEST(CampaignBuild, TriggersOnTheRoadSitOnTheTrucksPath) {
  GameFixture g{"delivery"};
  const std::vector<std::string> suffixes = {"Arm",        "Point", "Exit",      "finish", "finishLine",
                                             "finishWall", "store", "storeExit", "radar"};
  int checked = 0;
  for (int level = 1; level <= kLastLevel; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    g.load(level);
    RoadPath* road = g.get<RoadPath>("roadPath");
    ASSERT_TRUE(road);
    for (const auto& owned : g.scene().objects()) {
      SceneObject* o = owned.get();
      if (o->node().parent()) continue;
      const std::string& id = o->fileId();
      bool onRoad = false;
      for (const std::string& s : suffixes)
        onRoad |= id == s || (id.size() > s.size() && id.compare(id.size() - s.size(), s.size(), s) == 0 &&
                              id.rfind("traffic", 0) != 0);
      if (!onRoad) continue;
      Vec3 p = o->node().position();
      Vec3 q = road->path().closestPointOnPath(p);
      EXPECT_LT(std::hypot(p.x - q.x, p.z - q.z), 0.05f) << id << " is off the road";
      ++checked;
    }
  }
  EXPECT_GT(checked, 19 * 5);
}

// Runs into each kind of hazard: the crash, the end-of-run camera, the
// game-over panel at 3.5 s, and a tap that reloads the same level without
// paying anything twice.
struct Crash {
  const char* script;
  bool obstacleSound;
};

class HazardCrash : public ::testing::TestWithParam<Crash> {};

TEST_P(HazardCrash, EndsTheRunAndATapRetriesTheSameLevel) {
  const Crash c = GetParam();
  std::vector<InputEvent> script = readScript(c.script);
  std::ifstream header(assetsDir() + "/demos/" + c.script);
  std::string hash, word;
  int level = 0;
  header >> hash >> word >> level;
  ASSERT_EQ(word, "level");
  GameFixture g{"delivery"};
  g.store().setInt("Level", level);
  g.load(0);
  InputScriptPlayer feeder(script);
  double died = -1;
  int moneyAtCrash = -1;
  Handle<SceneObject> truck;
  bool sawCrashSound = false;
  while (g.engine->time() < script.back().time + 2.0) {
    std::string problem;
    ASSERT_TRUE(feeder.feed(*g.engine, problem)) << problem;
    g.frame();
    for (const SoundEvent& e : g.engine->audio().drain()) sawCrashSound |= e.clip == "audio4";
    if (g.engine->scenes().activeIndex() != level) continue;
    if (!truck && died < 0) truck = g.find("truck");
    PlayerController* p = g.scene().findObjectOfType<PlayerController>();
    if (died < 0 && p && p->playerstate == S::Died) {
      died = g.engine->time();
      moneyAtCrash = g.store().getInt("Money");
    }
    if (died > 0 && truck) {
      double since = g.engine->time() - died;
      // The manager counts from its first frame in Died, at most a frame after the state changed.
      if (std::abs(since - 3.5) > 0.02) {
        EXPECT_EQ(g.find("hud/gameOverPanel")->activeInHierarchy(), since > 3.5) << "at " << since << " s";
      }
      if (since > 0.1) {
        EXPECT_EQ(g.get<VirtualCamera>("vcam2")->priority, 1) << "the end-of-run camera";
        EXPECT_EQ(g.get<VirtualCamera>("vcam1")->priority, 0);
      }
    }
    if (died > 0 && !truck) break;  // the retry tap reloaded the scene
  }
  ASSERT_GT(died, 0) << "the run crashed";
  EXPECT_EQ(sawCrashSound, c.obstacleSound);
  ASSERT_FALSE(truck) << "the retry tap reloaded the level";
  EXPECT_EQ(g.engine->scenes().activeIndex(), level);
  EXPECT_EQ(g.store().getInt("Level"), level);
  PlayerController* fresh = g.scene().findObjectOfType<PlayerController>();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->playerstate, S::Prepare);
  // Nothing of the failed run is paid again: the bales paid once, the run's score is gone.
  g.frames(30);
  EXPECT_EQ(g.store().getInt("Money"), moneyAtCrash);
  EXPECT_EQ(ScoreManager::intance.get()->score, 0);
  EXPECT_EQ(g.store().getInt("FinishScore"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, HazardCrash,
    ::testing::Values(Crash{"delivery_crash_crosswalk.txt", true}, Crash{"delivery_crash_crosswalk2.txt", true},
                      Crash{"delivery_crash_railway.txt", true}, Crash{"delivery_crash_machine.txt", true},
                      Crash{"delivery_crash_machine_after_store.txt", true}, Crash{"delivery_crash_traffic.txt", true},
                      Crash{"delivery_crash_radar.txt", false}),
    [](const ::testing::TestParamInfo<Crash>& i) {
      std::string n = i.param.script;
      n = n.substr(15, n.size() - 19);
      return n;
    });

}  // namespace
}  // namespace haul::testing
