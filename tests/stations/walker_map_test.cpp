// Walker map 1 on the real files: the stick before and after the first tap,
// standing on a point and paying, opening with its sound, stepping off early,
// prices across a relaunch, and the demo opening every area under a person's
// timing with the balance never below 0 after a frame.
#include <algorithm>
#include <filesystem>
#include <random>

#include "app/input_script.h"
#include "core/keys.h"
#include "core/player_controller.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scenefile/asset_library.h"
#include "stations/footstep_trail.h"
#include "stations/joy_stick.h"
#include "stations/money_point.h"
#include "support/game_fixture.h"

namespace haul::testing {
using S = PlayerController::PlayerState;
namespace {

namespace fs = std::filesystem;

// Where the walker starts and the first point's pad (map 1).
constexpr Vec3 kStart{0, 1, -4};
constexpr Vec3 kPoint1{-5, 0, 0};
// The stick: the finger goes down here; 120 px away is full deflection.
constexpr float kDownX = 540, kDownY = 600;

class WalkerMap : public ::testing::Test {
 protected:
  // Launch screen, start tap, map 1 loaded and the first tap given (playing).
  void startPlaying(GameFixture& g) {
    g.load(0);
    g.runUntil(6.0);
    g.tap(540, 960);
    ASSERT_EQ(g.scene().name(), "walker_map1");
    g.frames(5);
    g.tap(540, 1420);
    g.frames(2);
    ASSERT_EQ(state(g)->playerstate, S::Playing);
  }
  static PlayerController* state(GameFixture& g) { return g.scene().findObjectOfType<PlayerController>(); }
  static SceneObject* stick(GameFixture& g) { return g.find("stickZone"); }
  static Vec3 walkerAt(GameFixture& g) { return g.find("walker")->node().position(); }
  // Holds the stick pushed towards world direction (dx, dz) for `seconds`, then lets go.
  static void walk(GameFixture& g, float dx, float dz, double seconds) {
    Input& in = g.engine->input();
    in.setPointerPosition({kDownX, kDownY});
    in.setPointerDown(true);
    g.frames(3);
    float len = std::sqrt(dx * dx + dz * dz);
    in.setPointerPosition({kDownX + 120 * dx / len, kDownY + 120 * dz / len});
    g.runUntil(g.engine->time() + seconds);
    in.setPointerDown(false);
    g.frame();
  }
  // Walks straight to the pad's centre at the walker's speed (6 m/s).
  static void walkTo(GameFixture& g, Vec3 target) {
    Vec3 d = target - walkerAt(g);
    d.y = 0;
    walk(g, d.x, d.z, length(d) / 6.0);
  }
  static int sounds(GameFixture& g, const char* clip) {
    int n = 0;
    for (auto& e : g.engine->audio().drain()) n += e.clip == clip && std::abs(e.volume - 0.2f) < 1e-6f;
    return n;
  }
  static int money(GameFixture& g) { return g.store().getInt(keys::Money); }
};

TEST_F(WalkerMap, TheStickIsHiddenUntilTheFirstTapAndThenMovesTheWalker) {
  GameFixture g("walker");
  g.load(0);
  g.runUntil(6.0);
  g.tap(540, 960);
  ASSERT_EQ(g.scene().name(), "walker_map1");
  g.frames(30);
  EXPECT_EQ(state(g)->playerstate, S::Prepare);
  EXPECT_FALSE(stick(g)->activeInHierarchy()) << "hidden before the first tap";
  EXPECT_TRUE(g.find("hud/homePanel")->activeInHierarchy());
  EXPECT_FALSE(g.find("hud/gauge")->activeInHierarchy()) << "no truck gauge on the walker map";
  EXPECT_FALSE(g.find("hud/gaugeCaption")->activeInHierarchy());
  // A drag while the run is prepared moves nothing.
  walk(g, 1, 0, 0.5);
  EXPECT_NEAR(walkerAt(g).x, kStart.x, 1e-4);

  g.tap(540, 1420);
  g.frames(2);
  EXPECT_EQ(state(g)->playerstate, S::Playing);
  EXPECT_TRUE(stick(g)->activeInHierarchy()) << "shown after the first tap";
  EXPECT_FALSE(g.find("hud/homePanel")->activeInHierarchy());
  EXPECT_FALSE(g.find("stickPad")->activeInHierarchy()) << "the pad shows only under a finger";
  Animator* anim = g.get<Animator>("walker");
  ASSERT_TRUE(anim);
  // Push right and hold: the walk animation runs while the stick is pushed.
  Input& in = g.engine->input();
  in.setPointerPosition({kDownX, kDownY});
  in.setPointerDown(true);
  g.frames(3);
  EXPECT_TRUE(g.find("stickPad")->activeInHierarchy()) << "the pad under the finger";
  in.setPointerPosition({kDownX + 120, kDownY});
  g.runUntil(g.engine->time() + 0.5);
  EXPECT_TRUE(anim->getBool("isWalk"));
  in.setPointerDown(false);
  g.frame();
  EXPECT_FALSE(anim->getBool("isWalk"));
  EXPECT_NEAR(walkerAt(g).x - kStart.x, 3.0, 0.25) << "6 m/s to the right for half a second";
  // Footprints behind the walker, one a stride (0.8 m).
  FootstepTrail* trail = g.get<FootstepTrail>("walker");
  ASSERT_TRUE(trail);
  EXPECT_GE(trail->printsPlaced, 3);
}

TEST_F(WalkerMap, StandingOnAPointPaysAHundredPerTwentiethAndOpensItsAreaWithItsSound) {
  GameFixture g("walker");
  ASSERT_NO_FATAL_FAILURE(startPlaying(g));
  ASSERT_EQ(money(g), 1200);
  EXPECT_EQ(g.store().getInt("WalkerRoad1", -1), 1000) << "priced from its PValue on first sight";
  auto* label = g.find("point1Price")->getComponent<WorldText>();
  EXPECT_EQ(label->text, "$1000");
  SceneObject* area = g.find("road1Area");
  EXPECT_FALSE(area->activeSelf());
  Handle<SceneObject> point = g.find("point1");
  MoneyPoint* mp = point->getComponent<MoneyPoint>();
  sounds(g, "audio7");

  // Walk to the pad's centre, frame by frame: nothing is taken in the first
  // 0.7 s inside its trigger, then 100 every 0.05 s (every third frame).
  Input& in = g.engine->input();
  in.setPointerPosition({kDownX, kDownY});
  in.setPointerDown(true);
  g.frames(3);
  Vec3 d = kPoint1 - walkerAt(g);
  float dist = std::sqrt(d.x * d.x + d.z * d.z);
  in.setPointerPosition({kDownX + 120 * d.x / dist, kDownY + 120 * d.z / dist});
  const double stop = g.engine->time() + dist / 6.0;
  double entered = -1, full = -1;
  std::vector<int> paid;
  while (paid.size() < 12) {
    if (g.engine->time() >= stop) in.setPointerDown(false);
    g.frame();
    Vec3 w = walkerAt(g) - kPoint1;
    // Inside the pad's 3 m x 3 m trigger: the walker's capsule (radius 0.45) overlaps it.
    if (entered < 0 && std::abs(w.x) <= 1.5f + 0.45f && std::abs(w.z) <= 1.5f + 0.45f) entered = g.engine->time();
    if (full < 0) {
      EXPECT_EQ(money(g), 1200) << "paid before standing 0.7 s";
      if (mp->isfull) full = g.engine->time();
    } else {
      paid.push_back(1200 - money(g));
    }
    ASSERT_LT(g.engine->time(), stop + 2);
  }
  EXPECT_NEAR(full - entered, 0.7, 0.05);
  EXPECT_EQ(paid, (std::vector<int>{0, 0, 100, 100, 100, 200, 200, 200, 300, 300, 300, 400}));
  EXPECT_EQ(g.store().getInt("WalkerRoad1"), 600);
  g.runUntil(g.engine->time() + 0.5);
  EXPECT_GE(money(g), 200) << "1200 less the price (and a first car may have passed a gate)";
  EXPECT_LT(money(g), 400);
  EXPECT_EQ(g.store().getInt("WalkerRoad1", -1), 0);
  EXPECT_FALSE(point) << "a paid point goes";
  EXPECT_TRUE(area->activeSelf()) << "and its area opens";
  EXPECT_EQ(sounds(g, "audio7"), 1);
  EXPECT_TRUE(g.find("point2")->activeInHierarchy()) << "the next point is in the opened area";
  // The opened road pays: its cars drive through the money gates.
  int before = money(g);
  g.runUntil(g.engine->time() + 10);
  EXPECT_GE(money(g), before + 200);
}

TEST_F(WalkerMap, SteppingOffWithinSevenTenthsPaysNothing) {
  GameFixture g("walker");
  ASSERT_NO_FATAL_FAILURE(startPlaying(g));
  MoneyPoint* mp = g.get<MoneyPoint>("point1");
  // Just over the pad's edge (1.2 m from its centre) and straight back out.
  Vec3 d = kPoint1 - walkerAt(g);
  d.y = 0;
  float dist = length(d);
  walk(g, d.x, d.z, (dist - 1.2) / 6.0);
  walk(g, -d.x, -d.z, 1.0);
  g.runUntil(g.engine->time() + 2.0);
  EXPECT_TRUE(mp->isfull) << "the wait started on entering still ends";
  EXPECT_EQ(money(g), 1200);
  EXPECT_EQ(g.store().getInt("WalkerRoad1"), 1000);
  EXPECT_TRUE(g.find("point1"));
}

TEST_F(WalkerMap, StoredPricesSurviveARelaunch) {
  fs::path file = fs::temp_directory_path() / ("haul-walker-" + std::to_string(::getpid()) + ".db");
  fs::remove(file);
  {
    Store store;
    ASSERT_TRUE(store.open(file.string()).ok);
    GameFixture g("walker", &store);
    ASSERT_NO_FATAL_FAILURE(startPlaying(g));
    walkTo(g, kPoint1);
    g.runUntil(g.engine->time() + 2.0);  // point 1 paid; 200 left
    ASSERT_EQ(g.store().getInt("WalkerRoad1", -1), 0);
    // To point 2 (at x = 5) and stand: it takes the 200 there is, and what the road earns.
    walk(g, 1, 0, 10.0 / 6.0);
    g.runUntil(g.engine->time() + 1.5);
    ASSERT_LT(g.store().getInt("WalkerRoad2"), 3000);
    store.commit();
  }
  Store store;
  ASSERT_TRUE(store.open(file.string()).ok);
  int part = store.getInt("WalkerRoad2");
  ASSERT_GT(part, 0);
  EXPECT_EQ(part % 100, 0);
  GameFixture g("walker", &store);
  ASSERT_NO_FATAL_FAILURE(startPlaying(g));
  EXPECT_FALSE(g.find("point1")) << "a paid point stays paid";
  EXPECT_TRUE(g.find("road1Area")->activeSelf());
  ASSERT_TRUE(g.find("point2"));
  EXPECT_EQ(g.find("point2Price")->getComponent<WorldText>()->text, "$" + std::to_string(part))
      << "a part-paid point keeps its remainder, not its PValue";
  EXPECT_EQ(store.getInt("WalkerRoad3", -1), -1) << "points in closed areas are not priced yet";
  store.commit();
  fs::remove(file);
}

// The demo under a person's timing: every event shifted by up to 0.2 s.
TEST_F(WalkerMap, TheDemoOpensEveryAreaAndTheBalanceNeverReadsBelowZero) {
  GameInfo info;
  std::vector<std::string> problems;
  ASSERT_TRUE(readGameFile(assetsDir(), assetsDir() + "/games/walker.json", info, problems));
  ASSERT_EQ(info.demoInput, "walker_map1.txt");
  std::vector<InputEvent> demo;
  std::string problem;
  ASSERT_TRUE(readInputScript(info.demoPath(assetsDir()), demo, problem)) << problem;
  struct Timing {
    const char* what;
    int mode;  // 0 on time, 1 late, 2 early, 3 ragged (+ - + ...), 4 ragged (- + - ...), 5+ random
  };
  const Timing timings[] = {{"on time", 0},   {"late", 1},     {"early", 2},   {"push short", 3},
                            {"push long", 4}, {"random a", 5}, {"random b", 6}};
  const char* keys[] = {"WalkerRoad1", "WalkerRoad2", "WalkerRoad3", "WalkerGarden", "WalkerTower"};
  const char* areas[] = {"road1Area", "road2Area", "road3Area", "gardenArea", "towerArea"};
  for (const Timing& tm : timings) {
    SCOPED_TRACE(tm.what);
    std::mt19937 rng(static_cast<unsigned>(tm.mode));
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    std::vector<InputEvent> shifted = demo;
    for (size_t i = 0; i < shifted.size(); ++i) {
      double d = tm.mode == 1   ? 0.2
                 : tm.mode == 2 ? -0.2
                 : tm.mode == 3 ? (i % 2 ? -0.2 : 0.2)
                 : tm.mode == 4 ? (i % 2 ? 0.2 : -0.2)
                 : tm.mode >= 5 ? jitter(rng)
                                : 0;
      shifted[i].time = std::max(0.0, shifted[i].time + d);
    }
    GameFixture g("walker");
    g.load(0);
    InputScriptPlayer player(shifted);
    int lowest = 0;
    while (g.engine->time() < info.demoSeconds) {
      ASSERT_TRUE(player.feed(*g.engine, problem)) << problem;
      g.frame();
      lowest = std::min(lowest, money(g));
    }
    EXPECT_EQ(lowest, 0) << "the balance read below 0 after a frame";
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(g.store().getInt(keys[i], -1), 0) << keys[i];
      EXPECT_TRUE(g.find(areas[i]) && g.find(areas[i])->activeSelf()) << areas[i];
    }
  }
}

}  // namespace
}  // namespace haul::testing
