// The step hands dynamic bodies' poses back to their nodes. A body that
// rests hands back the bits its node already holds: the node keeps its
// change stamp, so nothing kept from its pose is worked out again; a body
// that moves still reaches its node at every step.
#include <gtest/gtest.h>

#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

class WriteBackTest : public PhysicsFixture {};

TEST_F(WriteBackTest, ARestingBodyKeepsItsNodesStampAndAFallingOneMovesIt) {
  // Under a turned, scaled holder: the world pose Bullet holds and the one
  // composed from the node differ in their last bits, so the write-back is
  // not skipped by the world-pose comparison alone.
  SceneObject& holder = make("holder", {0.3f, 0.1f, -0.7f});
  holder.node().setLocalRotation(Quat::euler({0, 37, 0}));
  holder.node().setLocalScale({1.3f, 1.3f, 1.3f});
  SceneObject& floor = make("floor", {0, -0.5f, 0});
  box(floor, {20, 1, 20});
  struct Case {
    const char* label;
    Vec3 at;  // in the holder's space
  };
  for (const Case c : {Case{"resting", {0.11f, 0.5f / 1.3f, 0.23f}}, Case{"high", {-0.4f, 3, 0.6f}}}) {
    SCOPED_TRACE(c.label);
    SceneObject& crate = make(c.label, c.at, &holder);
    box(crate, {0.5f, 0.5f, 0.5f});
    body(crate, false, true);
    frames(150);  // lands and falls asleep
    const Vec3 p = crate.node().localPosition();
    const uint64_t stamp = crate.node().changeStamp();
    frames(10);
    EXPECT_EQ(crate.node().changeStamp(), stamp);
    EXPECT_EQ(crate.node().localPosition(), p);
    // Lifted: it falls, and every step writes its pose.
    crate.node().setPosition(crate.node().position() + Vec3{0, 2, 0});
    frames(1);
    for (int i = 0; i < 5; ++i) {
      const uint64_t before = crate.node().changeStamp();
      const float y = crate.node().position().y;
      frames(1);
      EXPECT_GT(crate.node().changeStamp(), before) << i;
      EXPECT_LT(crate.node().position().y, y) << i;
    }
    scene().destroy(crate);
    frames(1);
  }
}

}  // namespace
}  // namespace haul::phystest
