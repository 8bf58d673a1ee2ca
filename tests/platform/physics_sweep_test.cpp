// A fast kinematic box that passes through a thin wall between two steps is
// swept from its last pose, so a trigger on either side still reports (a
// trigger mover against thin solids too; two solids report nothing), the
// sweep bound follows thin shapes that come later, every fast shape of a
// body is swept, and a turning mover meets what it passes over between its
// two poses.
#include <gtest/gtest.h>

#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

struct Crossing {
  const char* name;
  bool moverTrigger;
  float moverThickness;
  bool wallTrigger;
  float wallThickness;
  bool wallLate;  // the wall comes after some steps with only thick triggers about
  bool reports;
};

class PhysicsSweeps : public PhysicsFixture {
 public:
  // Moves a box through a wall at 0.6 per step (at z = -0.3 and 0.3 it is
  // clear of the wall on either side) and checks the wall's reports.
  void cross(const Crossing& c) {
    SCOPED_TRACE(c.name);
    resetScene();
    // A thick trigger and a sliver of a solid far away: the thinnest shape
    // of the world is not the wall.
    box(make("Zone", {50, 0, 0}), {2, 2, 2}, true);
    box(make("Sliver", {-50, 0, 0}), {1, 1, 0.01f});
    SceneObject& mover = make("Mover", {0, 0, -0.9f});
    body(mover, true, false);
    box(mover, {1, 1, c.moverThickness}, c.moverTrigger);
    std::shared_ptr<Lines> wallLog;
    auto addWall = [&] {
      SceneObject& wall = make("Wall", {0, 0, 0});
      box(wall, {4, 4, c.wallThickness}, c.wallTrigger);
      wallLog = log(wall);
    };
    if (!c.wallLate) addWall();
    frames(2);
    if (c.wallLate) addWall();
    frames(1);
    uint64_t crossed = 0;
    for (int k = 1; k <= 3; ++k) {
      mover.node().setPosition({0, 0, -0.9f + 0.6f * static_cast<float>(k)});
      frames(1);
      if (k == 2) crossed = frameNo();
    }
    const Lines want = c.reports ? Lines{line(crossed, "enter", "Mover"), line(crossed + 1, "exit", "Mover")} : Lines{};
    EXPECT_EQ(*wallLog, want);
  }
};

TEST_F(PhysicsSweeps, FastMoversMeetThinWallsTheyPassThrough) {
  const Crossing cases[] = {
      {"trigger mover through a thin solid", true, 0.35f, false, 0.1f, false, true},
      {"solid mover through a thin trigger", false, 0.2f, true, 0.2f, false, true},
      {"trigger mover through a trigger", true, 0.2f, true, 0.1f, false, true},
      {"solid mover through a solid", false, 0.2f, false, 0.1f, false, false},
  };
  for (const Crossing& c : cases) cross(c);
}

// In a fresh world whose only trigger is thick, a thin trigger that comes
// later lowers the sweep bound at once.
TEST_F(PhysicsSweeps, AThinTriggerThatComesLaterIsSweptAgainst) {
  cross({"solid mover through a trigger that came late", false, 0.2f, true, 0.2f, true, true});
}

// Two thin shapes of one body, far apart on it, each pass through a thin
// trigger of their own in the same step: both are swept.
TEST_F(PhysicsSweeps, EveryFastShapeOfABodyMeetsWhatItPassesThrough) {
  SceneObject& mover = make("Mover", {0, 0, -0.9f});
  body(mover, true, false);
  box(make("Left", {-3, 0, 0}, &mover), {1, 1, 0.2f});
  box(make("Right", {3, 0, 0}, &mover), {1, 1, 0.2f});
  SceneObject& leftWall = make("LeftWall", {-3, 0, 0});
  box(leftWall, {1.5f, 1.5f, 0.1f}, true);
  SceneObject& rightWall = make("RightWall", {3, 0, 0});
  box(rightWall, {1.5f, 1.5f, 0.1f}, true);
  std::shared_ptr<Lines> leftLog = log(leftWall), rightLog = log(rightWall);
  frames(3);
  uint64_t crossed = 0;
  for (int k = 1; k <= 3; ++k) {
    mover.node().setPosition({0, 0, -0.9f + 0.6f * static_cast<float>(k)});
    frames(1);
    if (k == 2) crossed = frameNo();
  }
  EXPECT_EQ(*leftLog, (Lines{line(crossed, "enter", "Left"), line(crossed + 1, "exit", "Left")}));
  EXPECT_EQ(*rightLog, (Lines{line(crossed, "enter", "Right"), line(crossed + 1, "exit", "Right")}));
}

// A long thin rod off the centre of a kinematic body that turns by 170
// degrees in one step: at both ends of the step the rod lies across the
// body's centre line, and only half way round does it pass through a small
// trigger near the turning axis (outside the bounds of either end pose).
TEST_F(PhysicsSweeps, ATurningMoverMeetsWhatItSweepsOverMidTurn) {
  struct Turn {
    const char* name;
    bool rodTrigger;
  };
  const Turn cases[] = {{"trigger rod", true}, {"solid rod", false}};
  for (const Turn& c : cases) {
    SCOPED_TRACE(c.name);
    resetScene();
    box(make("Zone", {50, 0, 0}), {2, 2, 2}, true);
    SceneObject& turner = make("Turner", {0, 0, 0});
    body(turner, true, false);
    box(make("Rod", {3, 0, 0}, &turner), {4, 0.2f, 0.2f}, c.rodTrigger);
    SceneObject& post = make("Post", {0, 0, 1.5f});
    box(post, {0.4f, 0.4f, 0.4f}, true);
    std::shared_ptr<Lines> postLog = log(post);
    frames(3);
    EXPECT_TRUE(postLog->empty());
    turner.node().setRotation(Quat::axisAngle(Vec3::up(), 170));
    frames(1);
    const uint64_t turned = frameNo();
    frames(1);
    EXPECT_EQ(*postLog, (Lines{line(turned, "enter", "Rod"), line(turned + 1, "exit", "Rod")}));
  }
}

}  // namespace
}  // namespace haul::phystest
