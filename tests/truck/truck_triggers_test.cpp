// The truck's reactions to tagged trigger volumes along a straight road, the
// velocity cap, the speed reading and the end-of-run stop.
#include "core/path_follower.h"
#include "core/player_controller.h"
#include "core/radar_value.h"
#include "core/score_manager.h"
#include "platform/input/input.h"
#include "platform/path/road_path.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/tween/tween_service.h"
#include "support/game_fixture.h"
#include "support/run_for.h"
#include "support/truck_scene.h"
#include "truck/finish_col.h"

namespace haul::testing {
using S = PlayerController::PlayerState;
namespace {

// Drives a truck along a straight road of length 500 and checks how it reacts to the volumes it
// meets, to velocity limits, to the end of a run and to finish-area steering. Tests with volumes
// place them first, run one frame so that PlayerController's first-frame reset is over, switch to
// Playing and then call driveTo. Results are read from the store, the player state, the body and
// the engine's tweens. The final test stands apart from the fixture and builds its own store and
// engine.
class TruckRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameComponents();
    engine.setActiveScene(std::make_unique<Scene>(engine, "road", 1));
    Scene& s = scene();
    s.createObject("score").addComponent<ScoreManager>();
    TruckScene t = TruckSceneBuilder(s).onRoad(500).boxSize({2, 2, 4}).build();
    truck = t.truck;
    follower = t.follower;
    player = t.player;
  }
  // Looked up on every call, so it follows the new scene when a test runs SetUp again.
  Scene& scene() { return *engine.activeScene(); }
  // The tag doubles as the object's name; the returned reference lets a test attach a component
  // such as WallValue or RadarValue before the first frame.
  SceneObject& trigger(const std::string& tag, float z) {
    SceneObject& o = scene().createObject(tag);
    o.setTag(tag);
    o.node().setPosition({0, 0, z});
    BoxShape& b = o.addComponent<BoxShape>();
    b.size = {8, 4, 0.5f};
    b.isTrigger = true;
    return o;
  }
  // Drives at `speed` until the truck's front has passed z (or `seconds` of game time).
  void driveTo(float z, float speed, float seconds = 20) {
    double end = engine.time() + seconds;
    // The truck node's own z is compared, and the time limit ends the loop if something stops the
    // truck on the way.
    while (truck->node().position().z < z && engine.time() < end) {
      // Written again before each frame, so a speed set by a reaction does not last in this loop;
      // to observe such a speed, step with run instead.
      follower->setSpeed(speed);
      engine.frame(1.0f / 60);
    }
  }
  void run(double seconds) { runFor(engine, seconds); }
  // Must stay above engine, which is constructed with it and has to be destroyed first.
  Store store;
  Engine engine{EngineConfig{}, store};
  SceneObject* truck = nullptr;
  PathFollower* follower = nullptr;
  PlayerController* player = nullptr;
};

TEST_F(TruckRoad, MoneyBalesPayTenEachAndHide) {
  SceneObject& a = trigger("MoneyBale", 10);
  // Only 0.2 beyond the first bale while each is 0.5 deep, so the truck overlaps both together; 2
  // x 10 gives the expected 20.
  trigger("MoneyBale", 10.2f);
  engine.frame(1.0f / 60);
  player->playerstate = S::Playing;
  driveTo(14, 10);
  EXPECT_EQ(store.getInt("Money"), 20) << "two bales side by side both pay";
  EXPECT_FALSE(a.activeSelf());
}

TEST_F(TruckRoad, SellWallsPayValueTimesCargoAndRemoveCargo) {
  trigger("SellWall", 10).addComponent<WallValue>().Value = 5;
  trigger("SellWall", 20).addComponent<WallValue>().Value = 7;
  for (int i = 0; i < 3; ++i) scene().createObject("parcel").setTag("Cargo");
  engine.frame(1.0f / 60);
  player->playerstate = S::Playing;
  driveTo(12, 10);
  // The payment uses cargoCount, which the first frame sets to 12, and not the number of tagged
  // parcels: 5 x 12 = 60, where three parcels would give 15.
  EXPECT_EQ(store.getInt("Profit"), 60);
  EXPECT_EQ(player->cargoCount, 0);
  engine.frame(1.0f / 60);
  EXPECT_EQ(scene().countWithTag("Cargo"), 0);
  // cargoCount is 0 by now, so this wall pays 7 x 0 = 0.
  driveTo(22, 10);
  EXPECT_EQ(store.getInt("Profit"), 60) << "a second wall adds nothing";
}

TEST_F(TruckRoad, RadarShowsMphAndEndsTheRunWhenOverTheLimit) {
  SceneObject& radar = trigger("RadarStart", 10);
  radar.addComponent<RadarValue>().Limit = 50;
  SceneObject& sign = scene().createObject("sign");
  sign.node().setParent(&radar.node());
  WorldText& text = sign.addComponent<WorldText>();
  engine.frame(1.0f / 60);
  player->playerstate = S::Playing;
  // Stops short of the radar at z = 10, so the loop below can catch the frame on which the text
  // appears.
  driveTo(5, 25);
  double at = -1;
  for (int i = 0; i < 120 && player->playerstate != S::Died; ++i) {
    follower->setSpeed(25);
    engine.frame(1.0f / 60);
    // Taken once: the negative start value marks "not seen yet", and later frames keep the first
    // time.
    if (at < 0 && text.text != "") at = engine.time();
  }
  EXPECT_EQ(text.text, "55mph") << "25 m/s is 55.9 mph, shown truncated";
  EXPECT_GT(at, 0);
  EXPECT_EQ(player->playerstate, S::Died);
  // The run ends 0.8 s after the reading appears, not with it; the tolerance is just under two
  // frames.
  EXPECT_NEAR(engine.time() - at, 0.8, 0.03);
}

TEST_F(TruckRoad, FinishAreaSetsThirtyAndThenTheWallFinishes) {
  trigger("FinishAreaEnter", 10);
  trigger("brickWallCol", 30);
  engine.frame(1.0f / 60);
  player->playerstate = S::Playing;
  // Ends before the volume is reached, because driveTo would overwrite the 30 that the finish area
  // sets.
  driveTo(5, 10);
  run(0.5);
  EXPECT_EQ(player->playerstate, S::PreFinish);
  EXPECT_FLOAT_EQ(follower->speed(), 30);
  while (player->playerstate != S::Finish && engine.time() < 10) engine.frame(1.0f / 60);
  EXPECT_EQ(player->playerstate, S::Finish);
  // Gives the truck one more frame to react to Finish before its speed is checked.
  engine.frame(1.0f / 60);
  EXPECT_FLOAT_EQ(follower->speed(), 0) << "the run's end stops the truck";
  EXPECT_EQ(store.getInt("FinishScore"), 0) << "the wall alone stores no result";
}

TEST_F(TruckRoad, FinishLineStoresTheScoreAndEndsInFinishOrFinal) {
  // Levels 18 and 19 are the two sides of the switch from Finish to Final.
  struct Case {
    int level;
    S state;
  } cases[] = {{1, S::Finish}, {18, S::Finish}, {19, S::Final}, {25, S::Final}};
  for (auto& c : cases) {
    // Builds a new scene and truck for each case, while store and engine carry over. The new
    // PlayerController's first frame clears the stored results, so 120 and 360 cannot be left over
    // from the case before.
    SetUp();
    trigger("line", 10).addComponent<FinishCol>();
    store.setInt("Level", c.level);
    engine.frame(1.0f / 60);
    ScoreManager::intance->score = 120;
    player->playerstate = S::Playing;
    driveTo(10, 10);
    run(0.1);
    EXPECT_EQ(player->playerstate, c.state) << "level " << c.level;
    EXPECT_EQ(store.getInt("FinishScore"), 120);
    EXPECT_EQ(store.getInt("FinishScore3X"), 360);
  }
}

TEST_F(TruckRoad, VelocityIsCappedWhilePlayingAndTweensDieWithTheRun) {
  engine.frame(1.0f / 60);
  player->playerstate = S::Playing;
  PhysicsBody* body = truck->getComponent<PhysicsBody>();
  body->setKinematic(false);
  body->setUseGravity(false);
  // With no path to place the truck, the body's velocity is tested by itself.
  follower->roadPath.reset();
  body->setVelocity({1, 0, 40});
  engine.frame(0.02f);
  // Forward velocity is kept between 3 and 25: 40 comes down to 25, and 0 below goes up to 3,
  // while x keeps its 1.
  EXPECT_FLOAT_EQ(body->velocity().z, 25);
  body->setVelocity({1, 0, 0});
  engine.frame(0.02f);
  EXPECT_FLOAT_EQ(body->velocity().z, 3);
  EXPECT_FLOAT_EQ(body->velocity().x, 1);

  SceneObject& child = scene().createObject("child");
  child.node().setParent(&truck->node());
  engine.tweens().move(child, {0, 5, 0}, 2);
  engine.tweens().move(*truck, {0, 0, 5}, 2);
  player->playerstate = S::Died;
  engine.frame(1.0f / 60);
  EXPECT_EQ(engine.tweens().countFor(child), 0);
  EXPECT_EQ(engine.tweens().countFor(*truck), 0);
  EXPECT_EQ(body->velocity(), Vec3::zero());
}

// The kill takes the truck's and its direct children's tweens, again each
// time a run ends, and leaves grandchildren and other objects alone.
TEST_F(TruckRoad, EveryEndOfRunKillsTheTrucksTweensOnly) {
  engine.frame(1.0f / 60);
  SceneObject& child = scene().createObject("child");
  child.node().setParent(&truck->node());
  SceneObject& grandchild = scene().createObject("grandchild");
  grandchild.node().setParent(&child.node());
  SceneObject& bystander = scene().createObject("bystander");
  const S endings[] = {S::Died, S::Finish, S::Final};
  for (S ending : endings) {
    SCOPED_TRACE(static_cast<int>(ending));
    // Back to Playing for a frame, so that each ending is a fresh change of state and has to kill
    // the tweens again.
    player->playerstate = S::Playing;
    engine.frame(1.0f / 60);
    engine.tweens().move(child, {0, 5, 0}, 2);
    engine.tweens().move(*truck, {0, 0, 5}, 2);
    engine.tweens().move(grandchild, {0, 6, 0}, 2);
    engine.tweens().move(bystander, {0, 7, 0}, 2);
    player->playerstate = ending;
    engine.frame(1.0f / 60);
    EXPECT_EQ(engine.tweens().countFor(child), 0);
    EXPECT_EQ(engine.tweens().countFor(*truck), 0);
    EXPECT_EQ(engine.tweens().countFor(grandchild), 1);
    EXPECT_EQ(engine.tweens().countFor(bystander), 1);
    // These two tweens last 2 s and would survive into the next round, where the counts would then
    // be 2 instead of 1.
    engine.tweens().kill(grandchild);
    engine.tweens().kill(bystander);
  }
}

// In the finish area a held finger keeps the truck within x in [-1.6, 1.6] and a
// swipe moves it sideways by the clamped movement x 0.2 x frame time.
TEST_F(TruckRoad, FinishAreaSteeringSnapsIntoTheLaneAndFollowsTheSwipe) {
  // This road runs at x = 2, outside the lane's 1.6, so the snap is visible; speed 0 below keeps
  // the truck from moving along it.
  SceneObject& side = scene().createObject("sideRoad");
  side.addComponent<RoadPath>().setAnchors({{2.0f, 0, 0}, {2.0f, 0, 500}});
  follower->roadPath = side.getComponent<RoadPath>();
  engine.frame(1.0f / 60);
  player->playerstate = S::PreFinish;
  follower->setSpeed(0);
  Input& in = engine.input();
  in.setPointerPosition({500, 900});
  in.setPointerDown(true);
  engine.frame(1.0f / 60);  // touch begins
  engine.frame(1.0f / 60);  // held still: snapped into the lane
  EXPECT_NEAR(truck->node().position().x, 1.6f, 1e-4);

  // Each frame the path puts the truck back on x = 2 first; the steering then snaps and moves it.
  struct Swipe {
    float dx;
    // Worked out: -40 gives 1.6 - 0.133 = 1.467; -200 is clamped to -60 and gives 1.4; 30 gives
    // 1.7, beyond the lane's edge because the snap comes before the move.
    float expectedX;
  } swipes[] = {{-40, 1.6f - 40 * 0.2f / 60}, {-200, 1.6f - 60 * 0.2f / 60}, {30, 1.6f + 30 * 0.2f / 60}};
  float x = 500;
  for (Swipe sw : swipes) {
    x += sw.dx;
    in.setPointerPosition({x, 900});
    engine.frame(1.0f / 60);
    EXPECT_NEAR(truck->node().position().x, sw.expectedX, 1e-4) << "swipe " << sw.dx;
  }
  in.setPointerDown(false);
  engine.frame(1.0f / 60);  // the touch ends
  engine.frame(1.0f / 60);
  EXPECT_NEAR(truck->node().position().x, 2.0f, 1e-4) << "without a finger the lane is not kept";
}

// Every PlayerController clears the run's results on its first frame, with or
// without a path follower (the idle road and walker levels hold one too).
TEST(PlayerControllerFirstFrame, ClearsTheRunsResultsWithOrWithoutAPathFollower) {
  // Store and engine are new in each pass, so the second cannot pass on values the first one
  // cleared.
  for (bool withFollower : {true, false}) {
    registerGameComponents();
    Store store;
    Engine engine{EngineConfig{}, store};
    engine.setActiveScene(std::make_unique<Scene>(engine, "level", 1));
    store.setInt("FinishScore", 120);
    store.setInt("FinishScore3X", 360);
    store.setInt("Profit", 75);
    store.setInt("TotalScore", 900);
    SceneObject& o = engine.activeScene()->createObject("player");
    if (withFollower) o.addComponent<PathFollower>();
    PlayerController& p = o.addComponent<PlayerController>();
    // Neither 0 nor 12, so the check below shows that the first frame itself sets the cargo to 12.
    p.cargoCount = 3;
    engine.frame(1.0f / 60);
    SCOPED_TRACE(withFollower ? "with a path follower" : "without one");
    EXPECT_EQ(store.getInt("FinishScore"), 0);
    EXPECT_EQ(store.getInt("FinishScore3X"), 0);
    EXPECT_EQ(store.getInt("Profit"), 0);
    EXPECT_EQ(store.getInt("TotalScore"), 900) << "the lifetime total stays";
    EXPECT_EQ(p.cargoCount, 12);
  }
}

}  // namespace
}  // namespace haul::testing
