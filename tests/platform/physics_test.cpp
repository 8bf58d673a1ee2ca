// Physics reports and bodies: trigger enter / stay / exit, collision enter,
// gravity, impulses, freezes, kinematic bodies and shapes changed at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "physics_fixture.h"
#include "platform/physics/physics_world.h"

namespace haul::phystest {

HAUL_REGISTER_COMPONENT(ReportLog)
void ReportLog::describe(TypeBuilder<ReportLog>&) {}

namespace {

// On entering a trigger, switches the other shape off and destroys its object.
class Remover : public Component {
  HAUL_COMPONENT(Remover)
 public:
  void onTriggerEnter(Shape& other) override {
    other.setEnabled(false);
    scene().destroy(other.object());
  }
};
HAUL_REGISTER_COMPONENT(Remover)
void Remover::describe(TypeBuilder<Remover>&) {}

using PhysicsReports = PhysicsFixture;
using PhysicsBodies = PhysicsFixture;

// ---------------------------------------------------------------- reports

TEST_F(PhysicsReports, EnterOnceStayEveryStepExitOnLeaving) {
  SceneObject& zone = make("Zone", {0, 0, 0});
  box(zone, {2, 2, 2}, true);
  auto zoneLog = log(zone);
  SceneObject& cart = make("Cart", {0, 0, -3.1f});
  body(cart, true);
  box(cart, {1, 1, 1});
  auto cartLog = log(cart);

  // Frame k puts the cart at z = -3.1 + 0.5 k: overlapping for k = 4 .. 9.
  for (int k = 1; k <= 12; ++k) {
    cart.node().setPosition({0, 0, -3.1f + 0.5f * static_cast<float>(k)});
    frames(1);
  }
  Lines wantZone{line(4, "enter", "Cart")}, wantCart{line(4, "enter", "Zone")};
  for (int k = 5; k <= 9; ++k) {
    wantZone.push_back(line(static_cast<uint64_t>(k), "stay", "Cart"));
    wantCart.push_back(line(static_cast<uint64_t>(k), "stay", "Zone"));
  }
  wantZone.push_back(line(10, "exit", "Cart"));
  wantCart.push_back(line(10, "exit", "Zone"));
  EXPECT_EQ(*zoneLog, wantZone);
  EXPECT_EQ(*cartLog, wantCart);
}

TEST_F(PhysicsReports, BackingOutToAHairsBreadthIsLeaving) {
  // A capsule against a box keeps Bullet contact points until they are about
  // 0.02 apart; a trigger counts only real overlap, so 0.01 outside is out.
  // The zone is turned 45 degrees so that the bounds still overlap.
  SceneObject& zone = make("Zone", {0, 0, 0});
  zone.node().setLocalRotation(Quat::euler(0, 0, 45));
  box(zone, {2, 2, 2}, true);
  auto zoneLog = log(zone);
  const Vec3 normal = normalize(Vec3{1, 1, 0});  // of the zone face the capsule is against
  SceneObject& cart = make("Cart", normal * (1.5f - 0.1f));
  body(cart, true);
  auto& cap = cart.addComponent<CapsuleShape>();
  cap.axis = CapsuleShape::Axis::Z;
  cap.height = 1.5f;
  frames(2);
  cart.node().setPosition(normal * (1.5f + 0.01f));
  frames(2);
  EXPECT_EQ(*zoneLog, (Lines{line(1, "enter", "Cart"), line(2, "stay", "Cart"), line(3, "exit", "Cart")}));
}

TEST_F(PhysicsReports, StayIsReportedForEveryPhysicsStepOfAFrame) {
  SceneObject& zone = make("Zone", {0, 0, 0});
  box(zone, {4, 4, 4}, true);
  auto zoneLog = log(zone);
  SceneObject& ball = make("Ball", {0, 0, 0});
  body(ball, false, false);
  ball.addComponent<SphereShape>();
  frames(1);
  engine_.frame(0.06f);  // three physics steps in one frame
  EXPECT_EQ(*zoneLog, (Lines{line(1, "enter", "Ball"), line(2, "stay", "Ball"), line(2, "stay", "Ball"),
                             line(2, "stay", "Ball")}));
}

// Every way a pair can end reports one exit, at a fixed point, and nothing
// to a component that is being destroyed.
TEST_F(PhysicsReports, EveryWayOfLeavingReportsOneExit) {
  struct Case {
    const char* name;
    std::function<void(PhysicsFixture&, SceneObject& cart, SceneObject& zone)> act;
    bool immediate;  // reported inside the call, before the next frame
    std::function<Lines(uint64_t f)> zoneWants, cartWants;
  };
  const std::vector<Case> cases = {
      {"cart shape disabled",
       [](PhysicsFixture&, SceneObject& c, SceneObject&) { c.getComponent<Shape>()->setEnabled(false); }, true,
       [](uint64_t f) { return Lines{line(f, "exit", "Cart")}; },
       [](uint64_t f) { return Lines{line(f, "exit", "Zone")}; }},
      {"zone shape disabled",
       [](PhysicsFixture&, SceneObject&, SceneObject& z) { z.getComponent<Shape>()->setEnabled(false); }, true,
       [](uint64_t f) { return Lines{line(f, "exit", "Cart")}; },
       [](uint64_t f) { return Lines{line(f, "exit", "Zone")}; }},
      {"cart deactivated", [](PhysicsFixture&, SceneObject& c, SceneObject&) { c.setActive(false); }, true,
       [](uint64_t f) { return Lines{line(f, "exit", "Cart")}; }, [](uint64_t) { return Lines{}; }},
      {"cart destroyed", [](PhysicsFixture& t, SceneObject& c, SceneObject&) { t.scene().destroy(c); }, false,
       [](uint64_t f) {
         return Lines{line(f + 1, "stay", "Cart"), line(f + 1, "exit", "Cart")};
       },
       [](uint64_t) { return Lines{}; }},
      {"zone destroyed", [](PhysicsFixture& t, SceneObject&, SceneObject& z) { t.scene().destroy(z); }, false,
       [](uint64_t) { return Lines{}; },
       [](uint64_t f) {
         return Lines{line(f + 1, "stay", "Zone"), line(f + 1, "exit", "Zone")};
       }},
      {"cart shape destroyed",
       [](PhysicsFixture& t, SceneObject& c, SceneObject&) { t.scene().destroy(*c.getComponent<Shape>()); }, false,
       [](uint64_t f) {
         return Lines{line(f + 1, "stay", "Cart"), line(f + 1, "exit", "Cart")};
       },
       [](uint64_t f) {
         return Lines{line(f + 1, "stay", "Zone"), line(f + 1, "exit", "Zone")};
       }},
      {"cart moved away",
       [](PhysicsFixture&, SceneObject& c, SceneObject&) {
         c.node().setPosition({0, 0, 50});
       },
       false, [](uint64_t f) { return Lines{line(f + 1, "exit", "Cart")}; },
       [](uint64_t f) { return Lines{line(f + 1, "exit", "Zone")}; }},
      {"cart body disabled: two body-less shapes",
       [](PhysicsFixture&, SceneObject& c, SceneObject&) { c.getComponent<PhysicsBody>()->setEnabled(false); }, false,
       [](uint64_t f) { return Lines{line(f + 1, "exit", "Cart")}; },
       [](uint64_t f) { return Lines{line(f + 1, "exit", "Zone")}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetScene();
    SceneObject& zone = make("Zone", {0, 0, 0});
    box(zone, {2, 2, 2}, true);
    auto zoneLog = log(zone);
    SceneObject& cart = make("Cart", {0, 0, 0});
    body(cart, true);
    box(cart, {1, 1, 1});
    auto cartLog = log(cart);
    frames(2);
    const uint64_t f0 = frameNo();
    ASSERT_EQ(*zoneLog, (Lines{line(f0 - 1, "enter", "Cart"), line(f0, "stay", "Cart")}));
    zoneLog->clear();
    cartLog->clear();

    c.act(*this, cart, zone);
    if (c.immediate) {
      EXPECT_EQ(*zoneLog, c.zoneWants(f0));
      EXPECT_EQ(*cartLog, c.cartWants(f0));
    }
    frames(3);
    EXPECT_EQ(*zoneLog, c.zoneWants(f0));
    EXPECT_EQ(*cartLog, c.cartWants(f0));
  }
}

TEST_F(PhysicsReports, TwoBodylessShapesNeverReportUntilOneGetsABody) {
  SceneObject& zone = make("Zone", {0, 0, 0});
  box(zone, {2, 2, 2}, true);
  auto zoneLog = log(zone);
  SceneObject& crate = make("Crate", {0.5f, 0, 0});
  box(crate, {1, 1, 1});
  auto crateLog = log(crate);
  frames(3);
  EXPECT_TRUE(zoneLog->empty());
  EXPECT_TRUE(crateLog->empty());

  body(crate, true);  // added at run time to an object that already has a shape
  frames(1);
  EXPECT_EQ(*zoneLog, Lines{line(4, "enter", "Crate")});
  EXPECT_EQ(*crateLog, Lines{line(4, "enter", "Zone")});
}

TEST_F(PhysicsReports, CompoundChildReportsOnItsOwnObjectAgainstAStaticTrigger) {
  // A kinematic truck with a solid box of its own and a trigger crate on a
  // child; only the crate reaches the zone's height.
  SceneObject& truck = make("Truck", {0, 0, -6});
  body(truck, true);
  box(truck, {2, 1, 4});
  auto truckLog = log(truck);
  SceneObject& crate = make("Crate", {0, 2, 0}, &truck);
  box(crate, {1, 1, 1}, true);
  auto crateLog = log(crate);
  SceneObject& zone = make("Zone", {0, 2, 0});
  box(zone, {4, 0.4f, 4}, true);
  auto zoneLog = log(zone);

  frames(1);
  truck.node().setPosition({0, 0, 0});
  frames(1);
  EXPECT_EQ(*crateLog, Lines{line(2, "enter", "Zone")});
  EXPECT_EQ(*zoneLog, Lines{line(2, "enter", "Crate")});
  EXPECT_TRUE(truckLog->empty());  // reports go to the shape's own object
}

TEST_F(PhysicsReports, FastThinKinematicBoxDoesNotSkipAThinTrigger) {
  SceneObject& wall = make("Wall", {0, 0, 0});
  box(wall, {4, 4, 0.2f}, true);
  auto wallLog = log(wall);
  SceneObject& plate = make("Plate", {0, 0, -0.9f});
  body(plate, true);
  box(plate, {1, 1, 0.2f});
  // 0.6 per step (the truck at speed 30): at z = -0.3 and 0.3 the two never overlap.
  for (int k = 1; k <= 4; ++k) {
    plate.node().setPosition({0, 0, -0.9f + 0.6f * static_cast<float>(k - 1)});
    frames(1);
  }
  EXPECT_EQ(*wallLog, (Lines{line(3, "enter", "Plate"), line(4, "exit", "Plate")}));
}

TEST_F(PhysicsReports, TeleportsAreNotSwept) {
  SceneObject& wall = make("Wall", {0, 0, 0});
  box(wall, {4, 4, 0.2f}, true);
  auto wallLog = log(wall);
  SceneObject& plate = make("Plate", {0, 0, -20});
  body(plate, true);
  box(plate, {1, 1, 0.2f});
  frames(1);
  plate.node().setPosition({0, 0, 20});
  frames(2);
  EXPECT_TRUE(wallLog->empty());
}

TEST_F(PhysicsReports, CallbacksMaySwitchOffAndDestroyWhatTheyReport) {
  SceneObject& zone = make("Zone", {0, 0, 0});
  box(zone, {6, 2, 2}, true);
  zone.addComponent<Remover>();
  auto zoneLog = log(zone);
  for (const char* name : {"A", "B", "C"}) {
    SceneObject& o = make(name, {name[0] == 'A' ? -2.0f : name[0] == 'B' ? 0.0f : 2.0f, 0, 0});
    body(o, true);
    box(o, {1, 1, 1});
  }
  frames(3);
  EXPECT_EQ(*zoneLog, (Lines{line(1, "enter", "A"), line(1, "enter", "B"), line(1, "enter", "C"), line(1, "exit", "A"),
                             line(1, "exit", "B"), line(1, "exit", "C")}));
  EXPECT_EQ(scene().findByName("A"), nullptr);
}

TEST_F(PhysicsReports, ReparentedShapeJoinsItsNewParentsBody) {
  SceneObject& zone = make("Zone", {0, 0, 0});
  box(zone, {2, 2, 2}, true);
  auto zoneLog = log(zone);
  SceneObject& truck = make("Truck", {0, 0, 0});
  body(truck, true);
  SceneObject& cargo = make("Cargo", {10, 0, 0});
  box(cargo, {1, 1, 1}, true);
  frames(1);
  EXPECT_TRUE(zoneLog->empty());

  cargo.node().setParent(&truck.node(), false);  // as a tween completion does
  cargo.node().setLocalPosition({0, 0, 0});
  frames(1);
  EXPECT_EQ(*zoneLog, Lines{line(2, "enter", "Cargo")});

  cargo.node().setParent(nullptr, true);  // body-less again: no longer reports
  frames(1);
  EXPECT_EQ(zoneLog->back(), line(3, "exit", "Cargo"));
}

// ---------------------------------------------------------------- bodies

TEST_F(PhysicsBodies, FallsUnderGravityAndLandsOnAStaticBoxOnce) {
  SceneObject& ground = make("Ground", {0, -0.5f, 0});
  box(ground, {10, 1, 10});
  auto groundLog = log(ground);
  SceneObject& crate = make("Crate", {0, 3, 0});
  body(crate, false);
  box(crate, {1, 1, 1});
  auto crateLog = log(crate);

  frames(20);  // 0.4 s of free fall: y = 3 - g t^2 / 2
  EXPECT_NEAR(crate.node().position().y, 3.0f - 0.5f * 9.81f * 0.4f * 0.4f, 0.1f);
  EXPECT_TRUE(groundLog->empty());
  frames(130);
  EXPECT_NEAR(crate.node().position().y, 0.5f, 0.03f);
  EXPECT_LT(length(crate.getComponent<PhysicsBody>()->velocity()), 0.05f);
  ASSERT_EQ(groundLog->size(), 1u);
  EXPECT_EQ(groundLog->front().substr(groundLog->front().find(' ')), " hit Crate");
  ASSERT_EQ(crateLog->size(), 1u);
  EXPECT_EQ(crateLog->front().substr(crateLog->front().find(' ')), " hit Ground");
}

TEST_F(PhysicsBodies, ImpulseChangesVelocityByImpulseOverMass) {
  SceneObject& puck = make("Puck", {0, 0, 0});
  PhysicsBody& b = body(puck, false, false, 2.0f);
  puck.addComponent<SphereShape>();
  b.addImpulse({4, 0, -1});  // the same frame the body was added
  EXPECT_FLOAT_EQ(b.velocity().x, 2.0f);
  EXPECT_FLOAT_EQ(b.velocity().z, -0.5f);
  frames(10);
  EXPECT_FLOAT_EQ(b.velocity().x, 2.0f);
  EXPECT_NEAR(puck.node().position().x, 0.4f, 1e-4f);
  b.mass = 8.0f;  // a field set by code counts for the next call
  b.addImpulse({-16, 0, 0});
  EXPECT_FLOAT_EQ(b.velocity().x, 0.0f);
}

TEST_F(PhysicsBodies, FreezePositionZKeepsZ) {
  for (bool byField : {false, true}) {
    SCOPED_TRACE(byField ? "field" : "setFreeze");
    resetScene();
    SceneObject& crate = make("Crate", {0, 1, 3.25f});
    PhysicsBody& b = body(crate, false);
    box(crate, {1, 1, 1});
    if (byField)
      b.freezePositionZ = true;
    else
      b.setFreeze(kFreezePositionZ);
    b.addImpulse({1, 2, 5});
    EXPECT_EQ(b.velocity().z, 0.0f);
    frames(30);
    EXPECT_EQ(crate.node().position().z, 3.25f);
    EXPECT_GT(crate.node().position().x, 0.5f);
  }
}

TEST_F(PhysicsBodies, KinematicAndGravityFreeBodiesStayUntilMadeDynamic) {
  SceneObject& lift = make("Lift", {0, 5, 0});
  PhysicsBody& kin = body(lift, true, true);
  box(lift, {1, 1, 1});
  SceneObject& balloon = make("Balloon", {3, 5, 0});
  body(balloon, false, false);
  box(balloon, {1, 1, 1});
  frames(50);
  EXPECT_EQ(lift.node().position().y, 5.0f);
  EXPECT_EQ(balloon.node().position().y, 5.0f);
  EXPECT_EQ(kin.velocity(), Vec3{});

  kin.isKinematic = false;  // as the stack balance is released
  balloon.getComponent<PhysicsBody>()->setUseGravity(true);
  frames(25);  // 0.5 s: about 1.2 units of fall
  EXPECT_LT(lift.node().position().y, 4.0f);
  EXPECT_LT(balloon.node().position().y, 4.0f);
}

TEST_F(PhysicsBodies, KinematicBodyGetsTheVelocityOfItsNodesMove) {
  SceneObject& truck = make("Truck", {0, 0, 0});
  PhysicsBody& b = body(truck, true);
  box(truck, {2, 1, 4});
  frames(1);
  truck.node().setPosition({0, 0, 0.5f});
  frames(1);
  EXPECT_NEAR(b.velocity().z, 25.0f, 1e-3f);
}

TEST_F(PhysicsBodies, AKinematicBodyWithoutSolidShapesGetsTheVelocityOfItsNodesMove) {
  // A moving hazard or a riding stack: only triggers, or nothing at all.
  for (int shapes : {0, 1, 2}) {  // none, a trigger box, a trigger box and a trigger sphere
    SCOPED_TRACE(shapes);
    resetScene();
    SceneObject& car = make("Car", {0, 0, 0});
    PhysicsBody& b = body(car, true);
    if (shapes >= 1) box(car, {2, 1, 4}, true);
    if (shapes >= 2) car.addComponent<SphereShape>().isTrigger = true;
    frames(1);
    car.node().setPosition({0.2f, 0, 0.5f});
    frames(1);
    EXPECT_NEAR(b.velocity().x, 10.0f, 1e-3f);
    EXPECT_NEAR(b.velocity().z, 25.0f, 1e-3f);
    frames(1);  // standing still again
    EXPECT_NEAR(length(b.velocity()), 0.0f, 1e-3f);
  }
}

// A kinematic body that stands still for a while, moves, stops, turns and is
// given a velocity by code: each step its velocity is that of its last move.
TEST_F(PhysicsBodies, AKinematicBodysVelocityFollowsEveryStopAndStart) {
  struct Move {
    Vec3 to;           // where the node is put before the frame (nothing: stays)
    float yaw;         // degrees
    Vec3 setVelocity;  // given by code before the frame (zero: none)
    Vec3 wantVelocity;
    float wantSpin;  // about y, radians per second
  };
  const std::vector<Move> moves = {
      {{0, 0, 0}, 0, {}, {}, 0},
      {{0, 0, 0}, 0, {}, {}, 0},
      {{0, 0, 0.5f}, 0, {}, {0, 0, 25}, 0},
      {{0, 0, 0.5f}, 0, {}, {}, 0},
      {{0, 0, 0.5f}, 0, {}, {}, 0},
      {{0, 0, 0.5f}, 0, {3, 0, 0}, {}, 0},
      {{0, 0, 0.5f}, 0, {}, {}, 0},
      {{0, 0, 0.5f}, 9, {}, {}, 9 * kDegToRad / 0.02f},
      {{0, 0, 0.5f}, 9, {}, {}, 0},
      {{0.2f, 0, 0.5f}, 9, {}, {10, 0, 0}, 0},
      {{0.2f, 0, 0.5f}, 9, {}, {}, 0},
  };
  for (int shapes : {0, 1, 2}) {  // none, a trigger box (outside Bullet's world), a solid box
    SCOPED_TRACE(shapes);
    resetScene();
    SceneObject& car = make("Car", {0, 0, 0});
    PhysicsBody& b = body(car, true);
    if (shapes >= 1) box(car, {2, 1, 4}, shapes == 1);
    frames(3);
    for (size_t i = 0; i < moves.size(); ++i) {
      SCOPED_TRACE(i);
      const Move& m = moves[i];
      car.node().setPosition(m.to);
      car.node().setRotation(Quat::euler({0, m.yaw, 0}));
      if (!(m.setVelocity == Vec3{})) b.setVelocity(m.setVelocity);
      frames(1);
      EXPECT_NEAR(b.velocity().x, m.wantVelocity.x, 1e-3f);
      EXPECT_NEAR(b.velocity().z, m.wantVelocity.z, 1e-3f);
      EXPECT_NEAR(b.angularVelocity().y, m.wantSpin, 0.05f);
    }
  }
}

TEST_F(PhysicsBodies, AKinematicBodyOfTriggersTurnsSolidWhenItGetsASolidShapeOrIsMadeDynamic) {
  // A kinematic body with a trigger box sunk a little into a solid floor.
  struct Case {
    const char* what;
    std::function<void(PhysicsFixture&, SceneObject& stack)> change;
    bool falls;  // else it hits the floor where it stands
  };
  const Case cases[] = {
      {"its trigger made solid", [](PhysicsFixture&, SceneObject& s) { s.getComponent<BoxShape>()->isTrigger = false; },
       false},
      {"a solid shape added below it",
       [](PhysicsFixture& f, SceneObject& s) {
         f.box(f.make("Plate", {0, -0.4f, 0}, &s), {1, 0.2f, 1});
       },
       false},
      {"made dynamic", [](PhysicsFixture&, SceneObject& s) { s.getComponent<PhysicsBody>()->isKinematic = false; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetScene();
    SceneObject& floor = make("Floor", {0, -0.45f, 0});
    box(floor, {10, 1, 10});
    auto floorLog = log(floor);
    SceneObject& stack = make("Stack", {0, 0.5f, 0});
    body(stack, true);
    box(stack, {1, 1, 1}, true);
    frames(3);
    ASSERT_EQ(floorLog->back(), line(frameNo(), "stay", "Stack"));
    c.change(*this, stack);
    frames(25);
    // Reports go to the shape's own object: the stack's or the plate's.
    const bool hit = std::any_of(floorLog->begin(), floorLog->end(),
                                 [](const std::string& l) { return l.find(" hit ") != std::string::npos; });
    if (c.falls) {
      EXPECT_LT(stack.node().position().y, 0.0f);  // only a trigger: through the floor
    } else {
      EXPECT_EQ(stack.node().position().y, 0.5f);
      EXPECT_TRUE(hit);
    }
  }
}

TEST_F(PhysicsBodies, BoxGivenABodyAtRunTimeTurnsSolidAndFalls) {
  // The cargo spill: a trigger box on a kinematic stack gets its own body,
  // mass, an impulse and becomes solid, then lands on the ground.
  SceneObject& ground = make("Ground", {0, -0.5f, 0});
  box(ground, {20, 1, 20});
  ground.setTag("Ground");
  auto groundLog = log(ground);
  SceneObject& stack = make("Stack", {0, 2, 0});
  body(stack, true);
  SceneObject& crate = make("Crate", {0, 0, 0}, &stack);
  BoxShape& shape = box(crate, {1, 1, 1}, true);
  frames(2);
  EXPECT_TRUE(groundLog->empty());

  PhysicsBody& b = crate.addComponent<PhysicsBody>();
  b.mass = 100;
  b.addImpulse(Vec3::up() * 0.1f);
  EXPECT_FLOAT_EQ(b.velocity().y, 0.001f);
  shape.isTrigger = false;
  frames(100);
  EXPECT_NEAR(crate.node().position().y, 0.5f, 0.03f);
  ASSERT_EQ(groundLog->size(), 1u);
  EXPECT_NE(groundLog->front().find("hit Crate"), std::string::npos);
}

TEST_F(PhysicsBodies, MovingADynamicBodysNodeTeleportsItKeepingItsVelocity) {
  SceneObject& puck = make("Puck", {0, 0, 0});
  PhysicsBody& b = body(puck, false, false);
  puck.addComponent<SphereShape>();
  b.setVelocity({1, 0, 0});
  frames(1);
  puck.node().setPosition({0, 0, 10});
  frames(1);
  EXPECT_NEAR(puck.node().position().x, 0.02f, 1e-5f);
  EXPECT_NEAR(puck.node().position().z, 10.0f, 1e-5f);
  EXPECT_FLOAT_EQ(b.velocity().x, 1.0f);
}

}  // namespace
}  // namespace haul::phystest
