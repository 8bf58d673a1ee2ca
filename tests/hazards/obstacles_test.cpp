// Ambient cars, roadside machines, the horn and obstacles being struck.
#include <algorithm>
#include <functional>
#include <vector>

#include "hazards/car_horn.h"
#include "hazards/env_car.h"
#include "hazards/env_car_collider.h"
#include "hazards/env_excavator.h"
#include "hazards/hazard_fixture.h"
#include "hazards/obstacle.h"
#include "platform/animation/animator.h"

namespace haul::testing {
namespace {

// Records the truck body's velocity as each physics step begins.
class HazardVelocityProbe : public Component {
  HAUL_COMPONENT(HazardVelocityProbe)
 public:
  // One entry per physics step. An entry is taken before its step runs, so a velocity change made
  // during step n first shows in entry n + 1.
  std::vector<Vec3> seen;
  void fixedUpdate() override {
    if (PhysicsBody* b = getComponent<PhysicsBody>()) seen.push_back(b->velocity());
  }
};
HAUL_REGISTER_COMPONENT(HazardVelocityProbe)
void HazardVelocityProbe::describe(TypeBuilder<HazardVelocityProbe>&) {}

// Shared builders for the tests below. Objects are made in the fixture's scene and configured
// before the first frame, and movement is then measured as a difference in position.
class HazardTraffic : public HazardScene {
 protected:
  SceneObject& car(int direction, Vec3 at = {0, 0, 20}) {
    SceneObject& o = scene().createObject("car");
    o.node().setPosition(at);
    o.addComponent<EnvCar>().direction = direction;
    return o;
  }
  // A machine with its arming trigger at z = 10 and an animator on a child.
  EnvExcavator& machine(int direction, bool authored, Vec3 at = {20, 0, 20}) {
    // Only the arm is parented to the machine. The arming trigger is a separate object, tied to it
    // by the ColliderEx reference, so it stays at z = 10 while the machine rolls away.
    SceneObject& o = scene().createObject("machine");
    o.node().setPosition(at);
    SceneObject& arm = scene().createObject("arm");
    arm.node().setParent(&o.node(), false);
    arm.addComponent<Animator>();
    EnvExcavator& m = o.addComponent<EnvExcavator>();
    m.direction = direction;
    m.isAct = authored;
    SceneObject& col = trigger("colliderEx", {0, 0, 10});
    col.addComponent<EnvCarCollider>();
    m.ColliderEx = &col;
    return m;
  }
  // Displacement over whole frames of the default length. Every call advances the entire scene, so
  // two calls in a row measure two different frames.
  Vec3 after(SceneObject& o, int frames) {
    Vec3 from = o.node().position();
    for (int i = 0; i < frames; ++i) frame();
    return o.node().position() - from;
  }
};

// At 60 frames per second each frame moves 15 / 60 = 0.25 units, so 60 frames give the 15 units of
// the table. Codes outside 1 to 5, here 0, 6 and -1, must stand still.
TEST_F(HazardTraffic, DirectionCodesMoveAlongOneWorldAxisAtFifteen) {
  struct Case {
    int code;
    Vec3 perSecond;
  } cases[] = {{0, {0, 0, 0}},   {1, {15, 0, 0}},  {2, {0, 15, 0}}, {3, {0, 0, 15}},
               {4, {0, 0, -15}}, {5, {-15, 0, 0}}, {6, {0, 0, 0}},  {-1, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // SetUp is repeated for each case, so no case inherits the objects or the run state of the one
    // before.
    SetUp();
    SceneObject& a = car(c.code);
    a.node().setRotation(Quat::euler(0, 90, 0));  // world axes, whatever the car's heading
    // The run is still in Prepare, so an authored machine rolls without its trigger having been
    // armed.
    EnvExcavator& m = machine(c.code, true);
    Vec3 ca = a.node().position(), ma = m.node().position();
    const uint64_t sa = a.node().changeStamp(), sm = m.node().changeStamp();
    for (int i = 0; i < 60; ++i) frame();
    Vec3 dc = a.node().position() - ca, dm = m.node().position() - ma;
    for (Vec3 d : {dc, dm}) {
      EXPECT_NEAR(d.x, c.perSecond.x, 1e-3);
      EXPECT_NEAR(d.y, c.perSecond.y, 1e-3);
      EXPECT_NEAR(d.z, c.perSecond.z, 1e-3);
    }
    // Standing still is no write: nothing kept for the node (matrices, physics) is redone.
    const bool moves = !(c.perSecond == Vec3::zero());
    EXPECT_EQ(a.node().changeStamp() != sa, moves);
    EXPECT_EQ(m.node().changeStamp() != sm, moves);
    // A car standing still because of its code is not a stopped car: isAct stays true for code 0
    // as well.
    EXPECT_TRUE(a.getComponent<EnvCar>()->isAct);
  }
}

TEST_F(HazardTraffic, CarsDriveOnlyWhileTheRunIsPreparedOrPlayed) {
  struct Case {
    S state;
    bool moves;
  } cases[] = {{S::Prepare, true}, {S::Playing, true}, {S::Died, false}, {S::PreFinish, false}, {S::AfterFinish, false},
               {S::Finish, false}, {S::Final, false},  {S::Ads, false},  {S::Playing, true}};
  SceneObject& a = car(3);
  SceneObject& b = car(5, {0, 0, 40});
  frame();
  // Playing comes back after the halted states to show that the halt is not latched: the same cars
  // drive again without being restarted.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    player->playerstate = c.state;
    // The state is set between frames: the very next frame obeys it.
    EXPECT_NEAR(after(a, 1).z, c.moves ? 15 * kDt : 0, 1e-4);
    // This advances a second frame in the same state, so each state has to hold for two frames and
    // along two axes.
    EXPECT_NEAR(after(b, 1).x, c.moves ? -15 * kDt : 0, 1e-4);
  }
}

// Cars made one after another are driven together: each still moves exactly
// as it would alone, and one that is switched off, hidden, on its way out,
// stopped by an obstacle or following another run (or none) that is not
// being played stays where it is between cars that drive on.
TEST_F(HazardTraffic, CarsMadeTogetherEachDriveOrStandAsTheyWouldAlone) {
  struct Case {
    const char* what;
    int code;
    std::function<void(SceneObject&)> change;
    Vec3 perFrame;
  };
  const float d = 15 * kDt;
  // Still null while the table is built. The lambda captures it by reference, so the changes see
  // the run that is created after the first frame; capturing by value would hand them null.
  PlayerController* otherRun = nullptr;
  auto followOtherRun = [&otherRun](SceneObject& o) { o.getComponent<EnvCar>()->player = otherRun; };
  const Case cases[] = {
      {"driving", 3, [](SceneObject&) {}, {0, 0, d}},
      {"disabled", 3, [](SceneObject& o) { o.getComponent<EnvCar>()->setEnabled(false); }, {}},
      {"another axis", 1, [](SceneObject&) {}, {d, 0, 0}},
      {"inactive", 3, [](SceneObject& o) { o.setActive(false); }, {}},
      {"stopped", 5, [](SceneObject& o) { o.getComponent<EnvCar>()->isAct = false; }, {}},
      {"being destroyed", 3, [](SceneObject& o) { o.scene().destroy(*o.getComponent<EnvCar>()); }, {}},
      {"standing still", 0, [](SceneObject&) {}, {}},
      {"following a run that is over", 3, followOtherRun, {}},
      {"following it too", 1, followOtherRun, {}},
      {"back to the played run", 3, [](SceneObject&) {}, {0, 0, d}},
      {"following no run", 3, [](SceneObject& o) { o.getComponent<EnvCar>()->player.reset(); }, {}},
      {"driving last", 4, [](SceneObject&) {}, {0, 0, -d}},
  };
  std::vector<SceneObject*> cars;
  // The position argument is worked out before push_back, so cars.size() is the new car's index: x
  // = 0, 10, 20 and so on.
  for (const Case& c : cases) cars.push_back(&car(c.code, {10.0f * static_cast<float>(cars.size()), 0, 20}));
  frame();  // first frames: every car takes part and drives once
  otherRun = &scene().createObject("other run").addComponent<PlayerController>();
  otherRun->playerstate = S::Died;
  // The changes come after a frame in which all the cars drove, so they hit cars that are already
  // taking part rather than ones that never started.
  for (size_t i = 0; i < cars.size(); ++i) cases[i].change(*cars[i]);
  std::vector<Vec3> before;
  // Positions are taken after the changes, which leaves exactly one frame in the measurement.
  for (SceneObject* o : cars) before.push_back(o->node().position());
  frame();
  for (size_t i = 0; i < cars.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const Vec3 moved = cars[i]->node().position() - before[i];
    EXPECT_NEAR(moved.x, cases[i].perFrame.x, 1e-4);
    EXPECT_NEAR(moved.y, cases[i].perFrame.y, 1e-4);
    EXPECT_NEAR(moved.z, cases[i].perFrame.z, 1e-4);
  }
}

// The authored flag governs Prepare and the trigger governs Playing. Both values go through the
// same sequence to show that neither flag stands in for the other.
TEST_F(HazardTraffic, MachinesRollBeforeTheRunOnlyWhenAuthoredAndOnceArmedDuringIt) {
  for (bool authored : {true, false}) {
    SCOPED_TRACE(authored);
    SetUp();
    EnvExcavator& m = machine(1, authored);
    SceneObject& o = m.object();
    Animator* anim = o.getComponentInChildren<Animator>();
    // 30 frames of 15 / 60 units make 7.5. The animator's isExc flag has to agree with the motion.
    EXPECT_NEAR(after(o, 30).x, authored ? 7.5f : 0, 1e-3) << "Prepare";
    EXPECT_EQ(anim->getBool("isExc"), authored);
    player->playerstate = S::Playing;
    EXPECT_NEAR(after(o, 30).x, 0, 1e-6) << "playing, not armed: halts";
    moveTruck({0, 0, 10});
    // Physics steps are 0.02 s long, so a frame of that length runs the one step that notices the
    // truck inside the trigger.
    frame(0.02f);  // one physics step
    EXPECT_TRUE(m.ColliderEx->getComponent<EnvCarCollider>()->isAct);
    EXPECT_NEAR(after(o, 30).x, 7.5f, 1e-3) << "armed while playing";
    EXPECT_TRUE(anim->getBool("isExc"));
    moveTruck(kParked);
    frame();
    EXPECT_TRUE(m.ColliderEx->getComponent<EnvCarCollider>()->isAct) << "stays armed";
    // The trigger is still armed here, yet a machine not authored to roll must stand: arming has
    // no say in Prepare.
    player->playerstate = S::Prepare;
    EXPECT_NEAR(after(o, 30).x, authored ? 7.5f : 0, 1e-3) << "back in Prepare";
    player->playerstate = S::Died;
    EXPECT_NEAR(after(o, 30).x, 0, 1e-6);
  }
}

TEST_F(HazardTraffic, TheHornHonksForTheLookAheadObjectOnly) {
  trigger("horn", {0, 0, 10}).addComponent<CarHorn>();
  SceneObject& look = mover("look", "FollowBox", {0, 0, -30});
  frame();
  // Reading the sounds also empties the list, so this drops whatever the first frame played and
  // later counts start from nothing.
  sounds();
  moveTruck({0, 0, 10});
  frame(0.02f);
  EXPECT_TRUE(sounds().empty());
  // The look-ahead object enters the same trigger the truck is still standing in, so the one honk
  // can only be its doing.
  look.node().setPosition({0, 0, 10});
  frame(0.02f);
  EXPECT_EQ(count(sounds(), "audio2", 0.7f), 1);
}

// The number of boxes on the truck and whether that load is expected to spill when the truck hits
// something.
struct HitCase {
  int boxes;
  bool spills;
};

class HazardObstacleHit : public HazardTraffic, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HazardObstacleHit, TheTruckEndsTheRunAndEitherSpillsOrShovesAndKnocksTheObstacleUp) {
  const HitCase c = GetParam();
  // The truck is free here so that the shove shows; gravity off keeps it level.
  PhysicsBody* truckBody = truck->getComponent<PhysicsBody>();
  truckBody->setKinematic(false);
  truckBody->setUseGravity(false);
  HazardVelocityProbe& probe = truck->addComponent<HazardVelocityProbe>();
  SceneObject& o = car(3, {0, 0, 20});
  o.addComponent<Obstacle>();
  PhysicsBody& body = o.addComponent<PhysicsBody>();
  // The obstacle starts kinematic and as a trigger. Being struck turns the shape solid in both
  // outcomes, but frees the body only when nothing spills.
  body.setKinematic(true);
  BoxShape& shape = o.addComponent<BoxShape>();
  shape.size = {2, 2, 2};
  shape.isTrigger = true;
  std::vector<SceneObject*> boxes = loadCargo(c.boxes);
  player->playerstate = S::Playing;
  // The car drives during this frame, so its position is read afterwards: 20.25 rather than 20.
  frame();
  sounds();
  player->playerstate = S::Prepare;  // nothing caps the truck's velocity now
  EnvCar* envCar = o.getComponent<EnvCar>();
  ASSERT_TRUE(envCar->isAct);

  // Just touching the car's rear; two physics steps in this frame.
  Vec3 at = o.node().position();
  // The 1 is half of the obstacle's 2-unit box, the 2 is the truck's own reach ahead of its
  // origin, and 0.1 is the overlap. With the car at 20.25 the truck lands at 17.35.
  moveTruck({0, 0, at.z - 1 - 2 + 0.1f});
  // Entries from earlier frames would shift the indices, and the checks below rely on entry 1
  // belonging to the second step of the impact frame.
  probe.seen.clear();
  frame(0.04f);
  const double struck = engine.time();
  EXPECT_EQ(player->playerstate, S::Died);
  EXPECT_EQ(count(sounds(), "audio4", 0.7f), 1);
  EXPECT_FALSE(envCar->isAct) << "the car stops";
  EXPECT_FALSE(shape.isTrigger) << "and turns solid";
  ASSERT_EQ(probe.seen.size(), 2u);
  // Entry 0 was taken before the step that detects the hit, so the shove can first be seen in
  // entry 1.
  EXPECT_NEAR(probe.seen[1].x, c.spills ? 0 : -3, 1e-4) << "the shove toward -X";
  EXPECT_EQ(body.isKinematic, c.spills);
  moveTruck(kParked);

  PhysicsBody* stackBody = stack->getComponent<PhysicsBody>();
  PhysicsBody* balanceBody = balance->getComponent<PhysicsBody>();
  EXPECT_EQ(stackBody->isKinematic, c.spills);
  EXPECT_EQ(balanceBody->isKinematic, c.spills);
  EXPECT_EQ(balanceBody->useGravity, !c.spills);
  for (SceneObject* b : boxes) {
    PhysicsBody* bb = b->getComponent<PhysicsBody>();
    // Boxes get a body of their own only when they spill. With a small load the pointer must be
    // null, and the remaining checks are skipped.
    ASSERT_EQ(bb != nullptr, c.spills);
    if (!bb) continue;
    EXPECT_FLOAT_EQ(bb->mass, 10);
    EXPECT_EQ(bb->freeze(), static_cast<unsigned>(kFreezePositionZ)) << "only Z is frozen";
    EXPECT_FALSE(b->getComponent<BoxShape>()->isTrigger);
    EXPECT_TRUE(b->getComponent<BoxShape>()->inPhysicsWorld()) << "a spilt box collides again";
  }

  float top = at.y, lowest = at.y;
  // Stops one frame short of 5 s after the hit, so the boxes can still be seen moving before the
  // frame that freezes them. The 1e-6 absorbs rounding in the summed time.
  while (engine.time() + kDt < struck + 5 - 1e-6) {
    frame();
    top = std::max(top, o.node().position().y);
    lowest = std::min(lowest, o.node().position().y);
  }
  if (c.spills) {
    EXPECT_FLOAT_EQ(o.node().position().y, at.y) << "the obstacle stays where it is";
    // The reference position dates from before the impact frame, so the car must not have driven
    // in that frame either; 0.04 s of driving would have added 0.6 units.
    EXPECT_FLOAT_EQ(o.node().position().z, at.z);
    for (SceneObject* b : boxes) EXPECT_FALSE(b->getComponent<PhysicsBody>()->isKinematic);
    frame();
    EXPECT_NEAR(engine.time() - struck, 5.0, kDt);
    for (SceneObject* b : boxes) EXPECT_TRUE(b->getComponent<PhysicsBody>()->isKinematic) << "5 s later";
  } else {
    EXPECT_GT(top, at.y + 0.2f) << "knocked into the air";
    EXPECT_LT(lowest, at.y - 1) << "and falling under gravity";
  }
}

// 2 and 3 sit on either side of the spilling limit, 0 covers an empty truck and 20 a tall load.
INSTANTIATE_TEST_SUITE_P(HazardCargo, HazardObstacleHit,
                         ::testing::Values(HitCase{0, false}, HitCase{2, false}, HitCase{3, true}, HitCase{20, true}));

}  // namespace
}  // namespace haul::testing
