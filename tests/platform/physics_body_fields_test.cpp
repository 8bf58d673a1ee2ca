// A body's fields are plain fields: code may write any of them between two
// steps (a cargo box made kinematic, a truck given drag), and the next step
// must run with the new value. Each case lets a dynamic body move for a few
// steps, writes one field by hand and checks what only that value explains.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

class BodyFieldsTest : public PhysicsFixture {};

TEST_F(BodyFieldsTest, EveryFieldWrittenBetweenStepsCountsAtTheNextStep) {
  struct Case {
    const char* what;
    std::function<void(PhysicsBody&, PhysicsWorld&)> change;
    // Velocity and angular velocity five steps after the change.
    std::function<void(Vec3 v, Vec3 w)> check;
  };
  const Case cases[] = {
      {"mass", [](PhysicsBody& b, PhysicsWorld&) { b.mass = 4.0f; },
       [](Vec3, Vec3) {}},  // checked through the impulse below
      {"drag", [](PhysicsBody& b, PhysicsWorld&) { b.drag = 20.0f; },
       [](Vec3 v, Vec3) { EXPECT_LT(std::fabs(v.x), 1.0f); }},
      {"angularDrag", [](PhysicsBody& b, PhysicsWorld&) { b.angularDrag = 20.0f; },
       [](Vec3, Vec3 w) { EXPECT_LT(std::fabs(w.y), 1.0f); }},
      {"useGravity", [](PhysicsBody& b, PhysicsWorld&) { b.useGravity = false; },
       [](Vec3 v, Vec3) { EXPECT_NEAR(v.y, -9.81f * 0.1f, 0.05f); }},  // the speed of the fall so far, no faster
      {"isKinematic", [](PhysicsBody& b, PhysicsWorld&) { b.isKinematic = true; },
       [](Vec3 v, Vec3 w) {
         EXPECT_EQ(length(v), 0.0f);
         EXPECT_EQ(length(w), 0.0f);
       }},
      {"freezePositionX", [](PhysicsBody& b, PhysicsWorld&) { b.freezePositionX = true; },
       [](Vec3 v, Vec3) { EXPECT_NEAR(v.x, 0.0f, 1e-4f); }},
      {"freezePositionY", [](PhysicsBody& b, PhysicsWorld&) { b.freezePositionY = true; },
       [](Vec3 v, Vec3) { EXPECT_NEAR(v.y, 0.0f, 1e-4f); }},
      {"freezePositionZ", [](PhysicsBody& b, PhysicsWorld&) { b.freezePositionZ = true; },
       [](Vec3 v, Vec3) { EXPECT_NEAR(v.z, 0.0f, 1e-4f); }},
      {"freezeRotationX", [](PhysicsBody& b, PhysicsWorld&) { b.freezeRotationX = true; },
       [](Vec3, Vec3 w) { EXPECT_NEAR(w.x, 0.0f, 1e-4f); }},
      {"freezeRotationY", [](PhysicsBody& b, PhysicsWorld&) { b.freezeRotationY = true; },
       [](Vec3, Vec3 w) { EXPECT_NEAR(w.y, 0.0f, 1e-4f); }},
      {"freezeRotationZ", [](PhysicsBody& b, PhysicsWorld&) { b.freezeRotationZ = true; },
       [](Vec3, Vec3 w) { EXPECT_NEAR(w.z, 0.0f, 1e-4f); }},
      {"the world's gravity",
       [](PhysicsBody&, PhysicsWorld& p) {
         p.setGravity({0, 0, 0});
       },
       [](Vec3 v, Vec3) { EXPECT_NEAR(v.y, -9.81f * 0.1f, 0.05f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetScene();
    physics().setGravity({0, -9.81f, 0});
    SceneObject& puck = make("Puck", {0, 50, 0});
    PhysicsBody& b = body(puck, false);
    b.angularDrag = 0;
    puck.addComponent<SphereShape>();
    b.setVelocity({5, 0, 3});
    b.setAngularVelocity({2, 3, 4});
    frames(5);
    c.change(b, physics());
    frames(5);
    c.check(b.velocity(), b.angularVelocity());
    if (std::string(c.what) == "mass") {
      const float vx = b.velocity().x;
      b.addImpulse({8, 0, 0});
      EXPECT_FLOAT_EQ(b.velocity().x, vx + 2.0f);
    }
  }
}

}  // namespace
}  // namespace haul::phystest
