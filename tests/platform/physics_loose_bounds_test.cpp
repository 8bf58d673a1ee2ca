// Kinematic bodies and trigger compounds hold a loose box in the broadphase
// and are re-filed only when their bounds leave it: whatever the path, a
// pair, a report and a query must still come on the step the true shapes
// first meet, never a step late.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

using LooseBounds = PhysicsFixture;

// Two unit boxes overlap while their centres are less than 1 apart on every axis.
bool unitBoxesOverlap(Vec3 a, Vec3 b) {
  return std::fabs(a.x - b.x) < 1 && std::fabs(a.y - b.y) < 1 && std::fabs(a.z - b.z) < 1;
}

// How a mover is placed before step i (1, 2, ...).
using Path = std::function<Vec3(int)>;

Path straight(Vec3 start, Vec3 perStep) {
  return [=](int i) { return start + perStep * static_cast<float>(i); };
}

struct PathCase {
  const char* name;
  Path path;
};

// Slow and fast moves on every axis and both ways, a move that turns, and a
// jump: none of them puts a centre within 1e-3 of touching.
const PathCase kPaths[] = {
    {"slowly right", straight({-3, 0, 0}, {0.013f, 0, 0})},
    {"slowly left", straight({3, 0.2f, 0}, {-0.013f, 0, 0})},
    {"forward", straight({0.3f, 0, -4}, {0, 0, 0.07f})},
    {"back", straight({0, -0.4f, 4.0f}, {0, 0, -0.21f})},
    {"down", straight({0, 4, 0}, {0, -0.031f, 0})},
    {"up", straight({0.1f, -4, 0.1f}, {0, 0.0083f, 0})},
    {"diagonally", straight({-3, -3, 0}, {0.021f, 0.017f, 0})},
    // Traffic speeds: room ahead for most of the reach, and capped by it.
    {"fast", straight({0.2f, 0.1f, -9}, {0, 0, 0.43f})},
    {"very fast", straight({-0.1f, 0, -9}, {0, 0, 0.9f})},
    // Quickly away, then slowly back: the room left ahead points the other way.
    {"away and back",
     [](int i) {
       const float x = i <= 12 ? -1.5f - 0.25f * static_cast<float>(i) : -4.5f + 0.011f * static_cast<float>(i - 12);
       return Vec3{x, 0, 0};
     }},
    // Far away, then in one step into the middle of the gate.
    {"jump",
     [](int i) {
       return i < 20 ? Vec3{-30, 0, 0} : Vec3{0.2f, 0, 0};
     }},
};

// The first step of a path on which a unit box on it overlaps one at the origin.
int firstOverlap(const Path& path, int steps) {
  for (int i = 1; i <= steps; ++i)
    if (unitBoxesOverlap(path(i), {})) return i;
  return -1;
}

// Whether a log line is a report of `kind` with `other`.
bool reports(const std::string& l, const std::string& kind, const std::string& other) {
  return l.substr(l.find(' ') + 1) == kind + " " + other;
}

// Steps a mover along the path and returns the step whose frame brought a
// report of `kind` with `other` to its log (-1: none).
int firstReport(PhysicsFixture& f, SceneObject& mover, const Path& path, int steps, const std::shared_ptr<Lines>& log,
                const std::string& kind, const std::string& other) {
  for (int i = 1; i <= steps; ++i) {
    mover.node().setPosition(path(i));
    const size_t before = log->size();
    f.frames(1);
    for (size_t k = before; k < log->size(); ++k)
      if (reports((*log)[k], kind, other)) return i;
  }
  return -1;
}

TEST_F(LooseBounds, AKinematicBodyMeetsAGateOnTheStepItsBoxFirstOverlaps) {
  constexpr int kSteps = 400;
  // The mover's box is solid against a trigger gate, or a trigger against a
  // solid one; or the mover stands still on a plain node that carries it.
  enum class Mover { Solid, Trigger, Carried };
  for (const Mover kind : {Mover::Solid, Mover::Trigger, Mover::Carried}) {
    for (const PathCase& c : kPaths) {
      SCOPED_TRACE(::testing::Message() << c.name << ", mover " << static_cast<int>(kind));
      resetScene();
      const bool moverIsTrigger = kind == Mover::Trigger;
      SceneObject& gate = make("Gate", {0, 0, 0});
      box(gate, {1, 1, 1}, !moverIsTrigger);
      SceneObject* carrier = kind == Mover::Carried ? &make("Carrier", c.path(0)) : nullptr;
      SceneObject& mover = carrier ? make("Mover", {}, carrier) : make("Mover", c.path(0));
      body(mover, true, false);
      box(mover, {1, 1, 1}, moverIsTrigger);
      auto log = this->log(mover);
      frames(1);
      const int want = firstOverlap(c.path, kSteps);
      ASSERT_GT(want, 1);
      EXPECT_EQ(firstReport(*this, carrier ? *carrier : mover, c.path, kSteps, log, "enter", "Gate"), want);
    }
  }
}

TEST_F(LooseBounds, AShapeMovedInsideItsBodyMeetsAGateOnTheStepItFirstOverlaps) {
  // The body stands still; only its trigger box, on a child node, travels.
  for (const PathCase& c : kPaths) {
    SCOPED_TRACE(c.name);
    resetScene();
    SceneObject& gate = make("Gate", {0, 0, 0});
    box(gate, {1, 1, 1});
    SceneObject& holder = make("Holder", {0, 0, -2});
    body(holder, true, false);
    box(holder, {0.2f, 0.2f, 0.2f});  // far from the gate
    SceneObject& arm = make("Arm", {}, &holder);
    box(arm, {1, 1, 1}, true);
    auto log = this->log(arm);
    const Path worldPath = c.path;
    const Path local = [worldPath](int i) { return worldPath(i) - Vec3{0, 0, -2}; };
    arm.node().setLocalPosition(local(0));
    frames(1);
    const int want = firstOverlap(worldPath, 400);
    ASSERT_GT(want, 1);
    int got = -1;
    for (int i = 1; i <= 400 && got < 0; ++i) {
      arm.node().setLocalPosition(local(i));
      frames(1);
      if (!log->empty()) got = i;
    }
    EXPECT_EQ(got, want);
    ASSERT_FALSE(log->empty());
    EXPECT_TRUE(reports(log->front(), "enter", "Gate")) << log->front();
  }
}

TEST_F(LooseBounds, AKinematicBodyHitsASleepingCrateOnTheStepTheyFirstTouch) {
  SceneObject& ground = make("Ground", {0, -0.5f, 0});
  box(ground, {40, 1, 40});
  SceneObject& crate = make("Crate", {0, 0.5f, 0});
  PhysicsBody& crateBody = body(crate, false);
  box(crate, {1, 1, 1});
  // The pusher's right face is 0.034 short of the crate before step 50 and
  // 0.006 into it at step 50 (0.04 per step).
  const Path path = straight({-2.994f, 0.5f, 0}, {0.04f, 0, 0});
  SceneObject& pusher = make("Pusher", path(0));
  body(pusher, true, false);
  box(pusher, {1, 1, 1});
  auto log = this->log(pusher);
  for (int i = 0; i < 400 && !crateBody.isSleeping(); ++i) frames(1);
  ASSERT_TRUE(crateBody.isSleeping());
  log->clear();
  EXPECT_EQ(firstReport(*this, pusher, path, 80, log, "hit", "Crate"), 50);
}

TEST_F(LooseBounds, QueriesFindAKinematicBodyWhereverItHasMoved) {
  SceneObject& runner = make("Runner", {0, 0, 0});
  body(runner, true, false);
  box(runner, {1, 1, 1});
  frames(1);
  // Slowly, then fast, then back: it leaves its broadphase box several times.
  for (int i = 1; i <= 60; ++i) {
    const float x = i <= 20   ? 0.02f * static_cast<float>(i)
                    : i <= 40 ? 0.4f + 0.35f * static_cast<float>(i - 20)
                              : 7.4f - 0.6f * static_cast<float>(i - 40);
    runner.node().setPosition({x, 0, 0});
    frames(1);
    SCOPED_TRACE(::testing::Message() << "step " << i << " at " << x);
    EXPECT_TRUE(physics().checkSphere({x + 0.45f, 0, 0}, 0.1f, ~0u));
    EXPECT_FALSE(physics().checkSphere({x + 0.7f, 0, 0}, 0.1f, ~0u));
    EXPECT_EQ(physics().overlapSphere({x - 0.45f, 0.4f, 0}, 0.1f, ~0u).size(), 1u);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({x + 0.3f, 5, 0}, {0, -1, 0}, 10, ~0u, &hit));
    EXPECT_EQ(hit.shape->object().name(), "Runner");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  }
}

}  // namespace
}  // namespace haul::phystest
