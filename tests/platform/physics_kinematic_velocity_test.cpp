// A kinematic body's velocities, kept from its moves at every step, are to
// the bit what Bullet's own save works out, whether it slides, turns, stops
// or slides again on a new heading, and whether its shapes are solids (the
// body is in Bullet's world) or only triggers (it is not).
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

bool sameBits(Vec3 a, const btVector3& b) {
  const float x[3] = {a.x, a.y, a.z}, y[3] = {b.x(), b.y(), b.z()};
  return std::memcmp(x, y, sizeof x) == 0;
}

struct Placement {
  Vec3 p;
  Quat q;
};

using KinematicVelocity = PhysicsFixture;

TEST_F(KinematicVelocity, EveryStepMatchesBulletsOwnSave) {
  // Slides, turns in place, turns while sliding, stops, then slides on the
  // new heading and turns back: each stretch starts on rotations the one
  // before did not end on.
  std::vector<Placement> path;
  const Quat turned = Quat::axisAngle({0, 1, 0}, 34);
  for (int i = 0; i < 15; ++i) path.push_back({{0.1f * static_cast<float>(i), 0, 0}, Quat{}});
  for (int i = 1; i <= 6; ++i) path.push_back({{1.4f, 0, 0}, Quat::axisAngle({0, 1, 0}, 6 * static_cast<float>(i))});
  for (int i = 1; i <= 6; ++i)
    path.push_back(
        {{1.4f, 0, 0.2f * static_cast<float>(i)}, Quat::axisAngle({0, 1, 0}, 36 + 3 * static_cast<float>(i))});
  for (int i = 0; i < 4; ++i) path.push_back(path.back());
  const Quat heading = path.back().q;
  for (int i = 1; i <= 10; ++i) path.push_back({path.back().p + Vec3{0.07f, 0, 0.03f}, heading});
  for (int i = 0; i < 8; ++i) path.push_back({path.back().p + Vec3{0, 0.05f, 0}, turned});

  for (const bool trigger : {false, true}) {
    SCOPED_TRACE(trigger ? "trigger body" : "solid body");
    resetScene();
    SceneObject& mover = make("Mover", path.front().p);
    PhysicsBody& b = body(mover, true, false);
    box(mover, {1, 1, 1}, trigger);
    frames(1);
    // Bullet's save on a body of its own, fed the same poses.
    btDefaultMotionState* none = nullptr;
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    btRigidBody ref(0, none, &shape);
    ref.setCollisionFlags(ref.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    auto place = [](const Placement& at) {
      return btTransform(btQuaternion(at.q.x, at.q.y, at.q.z, at.q.w), btVector3(at.p.x, at.p.y, at.p.z));
    };
    ref.setWorldTransform(place(path.front()));
    ref.setInterpolationWorldTransform(place(path.front()));
    for (size_t i = 1; i < path.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "step " << i);
      mover.node().setPosition(path[i].p);
      mover.node().setRotation(path[i].q);
      frames(1);
      ref.setWorldTransform(place(path[i]));
      ref.saveKinematicState(0.02f);
      EXPECT_TRUE(sameBits(b.velocity(), ref.getLinearVelocity()));
      EXPECT_TRUE(sameBits(b.angularVelocity(), ref.getAngularVelocity()));
    }
  }
}

// A velocity given to a kinematic body that stands still lasts until the
// next step, whose save finds it standing: zero again, solids or triggers.
TEST_F(KinematicVelocity, AVelocitySetOnAStandingBodyIsReplacedAtTheNextStep) {
  for (const bool trigger : {false, true}) {
    SCOPED_TRACE(trigger ? "trigger body" : "solid body");
    resetScene();
    SceneObject& post = make("Post", {2, 0, 0});
    PhysicsBody& b = body(post, true, false);
    box(post, {1, 1, 1}, trigger);
    frames(5);  // standing: the saves find nothing new
    b.setVelocity({3, 0, 0});
    b.setAngularVelocity({0, 1, 0});
    EXPECT_EQ(b.velocity(), (Vec3{3, 0, 0}));
    frames(1);
    EXPECT_EQ(b.velocity(), Vec3{});
    EXPECT_EQ(b.angularVelocity(), Vec3{});
    // Moved by code while standing, then still again: the step after the
    // move sees its speed, the one after that none.
    post.node().setPosition({2.2f, 0, 0});
    frames(1);
    EXPECT_GT(b.velocity().x, 1.0f);
    frames(1);
    EXPECT_EQ(b.velocity(), Vec3{});
  }
}

}  // namespace
}  // namespace haul::phystest
