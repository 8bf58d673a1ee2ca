// What the player is shown during and after a run on the real level 1: the
// start panel goes once the player drives, the speed read-out follows the
// truck when the game stops it, and the game-over panel says why the run
// ended.
#include "core/path_follower.h"
#include "core/player_controller.h"
#include "platform/physics/shape.h"
#include "platform/ui/ui_components.h"
#include "support/game_fixture.h"

namespace haul::testing {
using S = PlayerController::PlayerState;
namespace {

class RunFeedback : public ::testing::Test {
 protected:
  void SetUp() override {
    g.store().setInt("Level", 1);
    g.load(1);
    g.frame();
  }
  PlayerController& player() { return *g.scene().findObjectOfType<PlayerController>(); }
  std::string text(const std::string& id) { return g.get<Text>(id)->text; }
  void hold(double seconds) {
    g.engine->input().setPointerPosition({540, 1400});
    g.engine->input().setPointerDown(true);
    g.runUntil(g.engine->time() + seconds);
  }
  void lift() {
    g.engine->input().setPointerDown(false);
    g.frame();
  }
  // Drives clear of the loading area, which holds the run in Playing while
  // the truck stays in it.
  void driveOut() {
    hold(2.0);
    lift();
  }
  // Waits without touching until the loading area starts the run.
  void waitForTheLoad() {
    double until = g.engine->time() + 30;
    while (player().playerstate != S::Playing && g.engine->time() < until) g.frame();
    ASSERT_EQ(player().playerstate, S::Playing) << "the loading area never started the run";
  }
  GameFixture g{"delivery"};
};

TEST_F(RunFeedback, TheStartPanelGoesWhenThePlayerFirstDrivesAfterAnUntouchedLoad) {
  waitForTheLoad();
  g.frames(30);
  EXPECT_TRUE(g.find("hud/homePanel")->activeInHierarchy()) << "it still says what to do";
  hold(0.1);
  EXPECT_FALSE(g.find("hud/homePanel")->activeInHierarchy());
}

TEST_F(RunFeedback, TheSpeedReadOutFollowsTheTruckWhenTheGameStopsIt) {
  struct Case {
    const char* what;
    S state;
  };
  for (Case c : {Case{"a crash", S::Died}, Case{"the store's hold", S::Prepare}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    waitForTheLoad();
    hold(2.0);
    ASSERT_GT(std::stoi(text("hud/speedText")), 40) << "driving at speed first";
    // What a hazard or the unloading area does to the truck.
    player().playerstate = c.state;
    g.scene().findObjectOfType<PathFollower>()->setSpeed(0);
    lift();
    g.frames(10);
    EXPECT_EQ(text("hud/speedText"), "0");
  }
}

TEST_F(RunFeedback, TheGameOverPanelSaysWhetherTheTruckCrashedOrWasTooFast) {
  struct Case {
    const char* what;
    bool radar;
    const char* reason;
  };
  for (Case c : {Case{"an obstacle or pedestrian", false, "CRASHED"}, Case{"a radar", true, "TOO FAST"}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    waitForTheLoad();
    driveOut();
    if (c.radar) {
      SceneObject* radar = g.scene().findWithTag("RadarStart").front();
      player().vMil = 80;  // above the radar's limit of 60
      player().onTriggerEnter(*radar->getComponent<Shape>());
      g.runUntil(g.engine->time() + 1.0);
      ASSERT_EQ(player().playerstate, S::Died);
    } else {
      player().playerstate = S::Died;
    }
    g.runUntil(g.engine->time() + 3.6);
    ASSERT_TRUE(g.find("hud/gameOverPanel")->activeInHierarchy());
    EXPECT_EQ(text("hud/gameOverTitle"), c.reason);
  }
}

TEST_F(RunFeedback, ARadarRoutineFiringAfterACrashKeepsTheCrashAsTheReason) {
  waitForTheLoad();
  driveOut();
  SceneObject* radar = g.scene().findWithTag("RadarStart").front();
  player().vMil = 80;
  player().onTriggerEnter(*radar->getComponent<Shape>());
  player().playerstate = S::Died;  // a pedestrian first
  g.runUntil(g.engine->time() + 4.5);
  EXPECT_EQ(text("hud/gameOverTitle"), "CRASHED");
}

}  // namespace
}  // namespace haul::testing
