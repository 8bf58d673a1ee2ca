// A kinematic body nested under another body rides along: the two never
// report each other, while each still meets everything else; a dynamic
// nested body, or a kinematic one taken off, meets its carrier again.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

bool mentions(const Lines& lines, const std::string& name) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.size() >= name.size() && l.ends_with(" " + name); });
}

class RidingTest : public PhysicsFixture {
 protected:
  // A kinematic truck with a solid box, a stack body under it whose box
  // triggers overlap the truck's box, and a gate trigger ahead of it.
  void build(bool stackKinematic) {
    truck = &make("truck", {0, 0, 0});
    body(*truck, true, false);
    box(*truck, {2, 2, 4});
    truckLog = log(*truck);
    stack = &make("stack", {0, 0.5f, 0}, truck);
    body(*stack, stackKinematic, false);
    for (int i = 0; i < 3; ++i) {
      SceneObject& b = make("cargo" + std::to_string(i), {0, 0, -1.0f + static_cast<float>(i)}, stack);
      box(b, {0.8f, 0.8f, 0.8f}, true);
      if (i == 0) stackLog = log(b);  // reports go to the shape's own object
    }
    gate = &make("gate", {0, 0, 10});
    box(*gate, {4, 4, 0.5f}, true);
    gateLog = log(*gate);
  }
  void driveTo(float z, int steps) {
    const Vec3 from = truck->node().position();
    for (int i = 1; i <= steps; ++i) {
      truck->node().setPosition({0, 0, from.z + (z - from.z) * static_cast<float>(i) / static_cast<float>(steps)});
      frames(1);
    }
  }
  SceneObject* truck = nullptr;
  SceneObject* stack = nullptr;
  SceneObject* gate = nullptr;
  std::shared_ptr<Lines> truckLog, stackLog, gateLog;  // stackLog: cargo0's
};

TEST_F(RidingTest, AKinematicStackNeverMeetsItsTruckButMeetsTheGate) {
  build(true);
  frames(3);
  EXPECT_FALSE(mentions(*truckLog, "cargo0"));
  EXPECT_FALSE(mentions(*stackLog, "truck"));
  driveTo(12, 24);  // through the gate
  EXPECT_FALSE(mentions(*truckLog, "cargo1"));
  EXPECT_TRUE(mentions(*gateLog, "truck"));
  for (const char* c : {"cargo0", "cargo1", "cargo2"}) EXPECT_TRUE(mentions(*gateLog, c)) << c;
  EXPECT_TRUE(mentions(*stackLog, "gate"));
}

TEST_F(RidingTest, ADynamicNestedBodyStillMeetsItsCarrier) {
  build(false);
  frames(2);
  EXPECT_TRUE(mentions(*truckLog, "cargo0"));
}

TEST_F(RidingTest, TakenOffTheTruckTheStackMeetsItAgain) {
  build(true);
  frames(3);
  ASSERT_FALSE(mentions(*truckLog, "cargo0"));
  stack->node().setParent(nullptr, true);  // same place, no longer riding
  frames(3);
  EXPECT_TRUE(mentions(*truckLog, "cargo0"));
  EXPECT_TRUE(mentions(*stackLog, "truck"));
}

TEST_F(RidingTest, MadeDynamicOnTheTruckTheStackMeetsItAgain) {
  build(true);
  frames(3);
  ASSERT_FALSE(mentions(*truckLog, "cargo0"));
  stack->getComponent<PhysicsBody>()->isKinematic = false;
  frames(1);
  EXPECT_TRUE(mentions(*truckLog, "cargo0"));
}

TEST_F(RidingTest, RidersFollowWhenWhatCarriesTheTruckMoves) {
  // The truck stands on a ferry; moving the ferry (not the truck) carries the
  // truck, its stack and the cargo into the gate. The stack either is a
  // kinematic body of its own or a plain node whose cargo are shapes of the
  // truck's body.
  for (bool stackIsBody : {true, false}) {
    SCOPED_TRACE(stackIsBody ? "stack body" : "stack node");
    resetScene();
    SceneObject& ferry = make("ferry", {0, 0, 0});
    build(true);
    truck->node().setParent(&ferry.node(), false);
    if (!stackIsBody) stack->getComponent<PhysicsBody>()->setEnabled(false);
    frames(3);
    ASSERT_FALSE(mentions(*gateLog, "cargo0"));
    ferry.node().setPosition({0, 0, 10});  // a teleport (more than 5): nothing is swept
    frames(1);
    // The gate (z 9.75 to 10.25) now holds the middle box only.
    auto entered = [&](const char* name) {
      return std::find(gateLog->begin(), gateLog->end(), line(frameNo(), "enter", name)) != gateLog->end();
    };
    EXPECT_TRUE(entered("truck"));
    EXPECT_TRUE(entered("cargo1"));
    EXPECT_FALSE(entered("cargo0"));
    EXPECT_FALSE(entered("cargo2"));
  }
}

}  // namespace
}  // namespace haul::phystest
