// World-space coin flights: the destination beside the marker, the step
// count for a speed, endless flights at speed 0 or less, and empty actions.
#include "effects/coins_manager.h"

#include "platform/camera/camera_system.h"
#include "platform/camera/virtual_camera.h"
#include "platform/scenefile/asset_library.h"
#include "support/game_fixture.h"

namespace haul::testing {
namespace {

// Flies coins from a fixed world point to the manager's destination and counts frames until the
// action runs and the coin is gone. The fixture builds a camera, marker, coin template and
// manager, then runs one frame before a test starts. StartCoinMove does the first step itself and
// later frames do one step each, so after n frames a flight has made n + 1 steps. Coins are found
// as children of the manager, and handles tell when they are destroyed.
class CoinFlight : public ::testing::Test {
 protected:
  // A main camera at (0, 5, -10) looking along +z, a marker whose world
  // position is a screen point, and the manager on a node away from the origin.
  void SetUp() override {
    registerGameComponents();
    engine.log().setQuiet(true);
    engine.setActiveScene(std::make_unique<Scene>(engine, "coins", 1));
    Scene& s = scene();
    SceneObject& camObj = s.createObject("camera");
    camObj.node().setPosition({0, 5, -10});
    camera = &camObj.addComponent<Camera>();
    marker = &s.createObject("marker");
    marker->node().setPosition({900, 1700, 4});
    coinTemplate = &engine.assets().templates().createObject("coin");
    coinTemplate->node().setLocalScale({0.5f, 0.5f, 0.5f});
    SceneObject& m = s.createObject("coins");
    // Off the origin, so a coin placed relative to the manager would miss kStart by 3 in x.
    m.node().setPosition({3, 0, 0});
    manager = &m.addComponent<CoinsManager>();
    manager->target = marker;
    manager->CoinPrefab = coinTemplate;
    manager->speed = 2;
    engine.frame(kDt);
  }
  Scene& scene() { return *engine.activeScene(); }
  // Coins in flight: the manager's children that are not going away.
  std::vector<SceneObject*> coins() {
    std::vector<SceneObject*> out;
    // A destroyed coin can still be listed as a child for a while, so the pending ones are left
    // out.
    for (Node* ch : manager->node().children())
      if (!ch->object().isPendingDestroy()) out.push_back(&ch->object());
    return out;
  }
  SceneObject* coin() {
    auto all = coins();
    return all.empty() ? nullptr : all.front();
  }
  // A power of two, so speed 2 advances t by exactly 0.0625 a step and reaches 1 in step 16 with
  // no rounding; 1/60 would make the step counts uncertain.
  static constexpr float kDt = 1.0f / 32;
  static constexpr Vec3 kStart{-4, 1, 2};
  Store store;
  Engine engine{EngineConfig{}, store};
  Camera* camera = nullptr;
  SceneObject* marker = nullptr;
  SceneObject* coinTemplate = nullptr;
  CoinsManager* manager = nullptr;
};

TEST_F(CoinFlight, TheDestinationIsTwentyPixelsRightAndAboveTheMarkerTenUnitsDeeper) {
  EXPECT_EQ(manager->cam.get(), camera) << "the main camera when none is set";
  // The marker's (900, 1700, 4) is read as a screen point and becomes (920, 1720, 14); projecting
  // the result back must give that point again.
  Vec3 e = manager->destination();
  Vec3 onScreen = engine.cameras().worldToScreenPoint(e);
  EXPECT_NEAR(onScreen.x, 920, 0.05f);
  EXPECT_NEAR(onScreen.y, 1720, 0.05f);
  EXPECT_NEAR(onScreen.z, 14, 1e-4f);
}

TEST_F(CoinFlight, SpeedTwoAtAThirtySecondReachesTheEndInStepSixteenAndEndsInStepSeventeen) {
  const Vec3 e = manager->destination();
  int completions = 0;
  manager->StartCoinMove(kStart, [&] { ++completions; });
  SceneObject* c = coin();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->node().localScale(), Vec3(0.5f, 0.5f, 0.5f)) << "cloned with the template's local placement";
  // The raw pointer is of no use once the coin is destroyed; the handle then tests false.
  Handle<SceneObject> h = c;
  for (int step = 1; step <= 16; ++step) {
    SCOPED_TRACE(step);
    float t = 0.0625f * static_cast<float>(step);  // exact in binary
    Vec3 want = kStart + (e - kStart) * t;
    Vec3 p = c->node().position();
    EXPECT_NEAR(p.x, want.x, 1e-4f);
    EXPECT_NEAR(p.y, want.y, 1e-4f);
    EXPECT_NEAR(p.z, want.z, 1e-4f);
    EXPECT_EQ(completions, 0);
    // No frame after step 16, so the exact end position can be checked before step 17 removes the
    // coin.
    if (step < 16) engine.frame(kDt);
  }
  EXPECT_EQ(c->node().position(), e) << "step 16 puts the coin exactly on the end";
  engine.frame(kDt);  // step 17
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(h);
  // Further frames must not run the action a second time.
  for (int i = 0; i < 5; ++i) engine.frame(kDt);
  EXPECT_EQ(completions, 1);
}

TEST_F(CoinFlight, ASpeedOfZeroOrLessNeverEnds) {
  for (float speed : {0.0f, -1.0f}) {
    SCOPED_TRACE(speed);
    manager->speed = speed;
    bool done = false;
    manager->StartCoinMove(kStart, [&] { done = true; });
    SceneObject* c = coin();
    ASSERT_NE(c, nullptr);
    // 200 frames are 6.25 s, far beyond the half second that speed 2 needs.
    for (int i = 0; i < 200; ++i) engine.frame(kDt);
    EXPECT_FALSE(done);
    EXPECT_EQ(c->node().position(), kStart);
    // This flight does not end by itself, and coin() returns the first child, so a coin left here
    // would be taken for the next speed's.
    scene().destroy(*c);
    engine.frame(kDt);
  }
}

TEST_F(CoinFlight, AnEmptyActionOnlyRemovesTheCoinAndFlightsRunSideBySide) {
  manager->speed = 4;  // t reaches 1 in step 8; step 9 ends the flight
  int completions = 0;
  manager->StartCoinMove(kStart, nullptr);
  Handle<SceneObject> first = coin();
  for (int i = 0; i < 4; ++i) engine.frame(kDt);  // steps 2..5
  manager->StartCoinMove(kStart, [&] { ++completions; });
  ASSERT_EQ(coins().size(), 2u);
  // Children are listed in the order they were added, so index 1 is the later coin.
  Handle<SceneObject> second = coins()[1];
  for (int i = 0; i < 4; ++i) engine.frame(kDt);  // the first's 6..9, the second's 2..5
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(completions, 0);
  // Steps 6 to 8 of the second flight: it reaches the end but has not finished, and the next frame
  // is its step 9.
  for (int i = 0; i < 3; ++i) engine.frame(kDt);
  EXPECT_EQ(completions, 0);
  engine.frame(kDt);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(second);
}

TEST_F(CoinFlight, WithoutACoinTemplateTheActionRunsAtOnce) {
  manager->CoinPrefab.reset();
  bool done = false;
  manager->StartCoinMove(kStart, [&] { done = true; });
  // No frame has run since the call, so the action ran inside StartCoinMove; a caller waiting for
  // it is not left hanging.
  EXPECT_TRUE(done);
  EXPECT_EQ(coin(), nullptr);
}

}  // namespace
}  // namespace haul::testing
