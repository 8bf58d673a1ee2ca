// Steps in which every dynamic body sleeps skip Bullet's solver; what such a
// step still owes: a kinematic body that runs into a sleeping one wakes and
// pushes it, kinematic velocities, and forces that do not pile up.
#include <gtest/gtest.h>

#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

class SleepingStepTest : public PhysicsFixture {
 protected:
  // A crate resting on the ground until it sleeps, a kinematic pusher 3 to its left.
  PhysicsBody& restingCrate() {
    SceneObject& ground = make("Ground", {0, -0.5f, 0});
    box(ground, {40, 1, 40});
    crate = &make("Crate", {0, 0.5f, 0});
    PhysicsBody& b = body(*crate, false);
    box(*crate, {1, 1, 1});
    pusher = &make("Pusher", {-3, 0.5f, 0});
    body(*pusher, true, false);
    box(*pusher, {1, 1, 1});
    for (int i = 0; i < 400 && !b.isSleeping(); ++i) frames(1);
    return b;
  }
  SceneObject* crate = nullptr;
  SceneObject* pusher = nullptr;
};

TEST_F(SleepingStepTest, AKinematicBodyWakesAndPushesASleepingOne) {
  PhysicsBody& b = restingCrate();
  ASSERT_TRUE(b.isSleeping());
  const float x0 = crate->node().position().x;
  for (int i = 1; i <= 60; ++i) {  // 3 units to the right at 2.5 per second
    pusher->node().setPosition({-3.0f + 0.05f * static_cast<float>(i), 0.5f, 0});
    frames(1);
  }
  EXPECT_FALSE(b.isSleeping());
  EXPECT_GT(crate->node().position().x, x0 + 0.5f);
}

TEST_F(SleepingStepTest, AForceOnAKinematicBodyDoesNotWaitForItToTurnDynamic) {
  // A kinematic lift in a world with nothing awake is pushed up every step;
  // released, it must fall like any body, not fly off on the stored forces.
  SceneObject& lift = make("Lift", {0, 5, 0});
  PhysicsBody& kin = body(lift, true);
  box(lift, {1, 1, 1});
  for (int i = 0; i < 50; ++i) {
    kin.addForce({0, 1000, 0});
    frames(1);
  }
  kin.isKinematic = false;
  frames(25);
  EXPECT_LT(lift.node().position().y, 4.0f);
}

}  // namespace
}  // namespace haul::phystest
