// Trigger-only pairs of boxes are tested box against box (not by their
// bounds): a turned box whose bounds overlap a trigger but whose faces do
// not gets no report; one that reaches in does; a sphere trigger beside them
// still meets them. Boxes turned every way meet exactly where Bullet's
// distance between the two (sharp) boxes says they overlap.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

class TriggerBoxesTest : public PhysicsFixture {};

TEST_F(TriggerBoxesTest, TurnedBoxesMeetOnlyWhereTheyOverlap) {
  // A unit box turned 45 degrees about y at (d, 0, d) beside an upright unit
  // box at the origin: the boxes overlap for d < 0.854, their bounds for d < 1.207.
  struct Case {
    float d;
    bool overlaps;
  };
  const Case cases[] = {{0.4f, true}, {0.8f, true}, {0.9f, false}, {1.1f, false}, {1.3f, false}};
  // The turned box: a trigger on a kinematic body, a solid box on a
  // kinematic body, or a body-less trigger (then the upright one has the body).
  enum class Turned { TriggerOnBody, SolidOnBody, BodyLess };
  for (Turned kind : {Turned::TriggerOnBody, Turned::SolidOnBody, Turned::BodyLess}) {
    const bool onBody = kind != Turned::BodyLess;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind == Turned::TriggerOnBody ? "trigger on a body"
                               : kind == Turned::SolidOnBody ? "solid on a body"
                                                             : "body-less") +
                   " at d = " + std::to_string(c.d));
      resetScene();
      SceneObject& fixed = make("fixed", {0, 0, 0});
      box(fixed, {1, 1, 1}, true);
      if (!onBody) body(fixed, true, false);  // one side must be a body
      auto fixedLog = log(fixed);
      SceneObject& turned = make("turned", {c.d, 0, c.d});
      turned.node().setRotation(Quat::euler({0, 45, 0}));
      box(turned, {1, 1, 1}, kind != Turned::SolidOnBody);
      if (onBody) body(turned, true, false);
      frames(2);
      EXPECT_EQ(!fixedLog->empty(), c.overlaps);
    }
  }
}

// A body of one box resting beside a body-less box trigger, apart, for some
// steps: every change of what the two are made of (sizes, the box's place in
// its body, the trigger's place, the body's place, either side's trigger
// flag) is met at the next step, though nothing else moved.
TEST_F(TriggerBoxesTest, ARestingPairMeetsAsSoonAsEitherSideChanges) {
  struct Case {
    const char* what;
    void (*change)(SceneObject& carBox, SceneObject& car, SceneObject& zone);
  };
  const Case cases[] = {
      {"the trigger grows into the body",
       [](SceneObject&, SceneObject&, SceneObject& zone) {
         zone.getComponent<BoxShape>()->size = {1.2f, 1, 1.2f};
       }},
      {"the body's box grows into the trigger",
       [](SceneObject& carBox, SceneObject&, SceneObject&) {
         carBox.getComponent<BoxShape>()->size = {1.2f, 1, 1.2f};
       }},
      {"the body's box moves within the body",
       [](SceneObject& carBox, SceneObject&, SceneObject&) {
         carBox.getComponent<BoxShape>()->centre = {0.1f, 0, 0.1f};
       }},
      {"the box's node moves under the body",
       [](SceneObject& carBox, SceneObject&, SceneObject&) {
         carBox.node().setLocalPosition({0.1f, 0, 0.1f});
       }},
      {"the body moves",
       [](SceneObject&, SceneObject& car, SceneObject&) {
         car.node().setPosition({0.1f, 0, 0.1f});
       }},
      {"the trigger moves",
       [](SceneObject&, SceneObject&, SceneObject& zone) {
         zone.node().setPosition({0.8f, 0, 0.8f});
       }},
      {"the trigger's centre moves",
       [](SceneObject&, SceneObject&, SceneObject& zone) {
         zone.getComponent<BoxShape>()->centre = {0, 0, -0.1f};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetScene();
    // A unit box on a body and a unit trigger box turned 45 degrees about y
    // at (0.9, 0, 0.9): their bounds overlap (the broadphase pairs them at
    // every step), the boxes are 0.066 apart along the diagonal.
    SceneObject& car = make("car", {0, 0, 0});
    body(car, true, false);
    SceneObject& carBox = make("carBox", {0, 0, 0}, &car);
    box(carBox, {1, 1, 1});
    auto carLog = log(carBox);
    SceneObject& zone = make("zone", {0.9f, 0, 0.9f});
    zone.node().setRotation(Quat::euler({0, 45, 0}));
    box(zone, {1, 1, 1}, true);
    frames(5);
    ASSERT_TRUE(carLog->empty());
    c.change(carBox, car, zone);
    frames(1);
    EXPECT_EQ(*carLog, (Lines{line(frameNo(), "enter", "zone")}));
  }
  // The trigger made solid, then a trigger again, around a resting overlap.
  resetScene();
  SceneObject& car = make("car", {0, 0, 0});
  body(car, true, false);
  box(car, {1, 1, 1});
  auto carLog = log(car);
  SceneObject& zone = make("zone", {0.6f, 0, 0});
  BoxShape& zoneBox = box(zone, {0.4f, 1, 1}, true);
  frames(3);
  ASSERT_EQ(carLog->size(), 3u);  // enter, stay, stay
  carLog->clear();
  zoneBox.isTrigger = false;
  frames(1);
  EXPECT_EQ(*carLog, (Lines{line(frameNo(), "exit", "zone"), line(frameNo(), "hit", "zone")}));
  carLog->clear();
  zoneBox.isTrigger = true;
  frames(1);
  EXPECT_EQ(*carLog, (Lines{line(frameNo(), "enter", "zone")}));
}

// A rack of three boxes on a kinematic body slides past a body-less trigger
// gate turned 45 degrees, 0.3 units per step: each box is inside exactly
// while its faces reach into the gate's, though the bounds of the two meet
// steps earlier and later; wherever the rack was at the pair's first test.
TEST_F(TriggerBoxesTest, ASlidingRackMeetsAGateWhereItIsAtEachStep) {
  for (bool triggerRack : {false, true}) {
    SCOPED_TRACE(triggerRack ? "a rack of triggers" : "a rack of solid boxes");
    resetScene();
    SceneObject& gate = make("gate", {0, 0, 0});
    gate.node().setRotation(Quat::euler({0, 45, 0}));
    box(gate, {1, 1, 1}, true);
    constexpr float kSide = 0.85f;  // the rack's line: its boxes span z 0.35..1.35
    SceneObject& rack = make("rack", {-6.1f, 0, kSide});
    body(rack, true, false);
    std::shared_ptr<Lines> logs[3];
    for (int k = 0; k < 3; ++k) {
      SceneObject& slot = make("slot" + std::to_string(k), {2.0f * static_cast<float>(k), 0, 0}, &rack);
      box(slot, {1, 1, 1}, triggerRack);
      logs[k] = log(slot);
    }
    Lines want[3];
    bool inside[3] = {false, false, false};
    for (int step = 0; step <= 27; ++step) {
      const float x = -6.1f + 0.3f * static_cast<float>(step);
      rack.node().setPosition({x, 0, kSide});
      frames(1);
      for (int k = 0; k < 3; ++k) {
        // The box's corner nearest the gate inside the gate's diamond |x| + |z| < 0.707.
        const float d = std::fabs(x + 2.0f * static_cast<float>(k));
        const bool now = std::max(d - 0.5f, 0.0f) + (kSide - 0.5f) < std::sqrt(0.5f);
        if (now) want[k].push_back(line(frameNo(), inside[k] ? "stay" : "enter", "gate"));
        if (!now && inside[k]) want[k].push_back(line(frameNo(), "exit", "gate"));
        inside[k] = now;
      }
    }
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE("slot " + std::to_string(k));
      EXPECT_EQ(*logs[k], want[k]);
      EXPECT_GE(want[k].size(), 6u);  // enter, stays, exit
    }
  }
}

TEST_F(TriggerBoxesTest, BoxesOfACompoundMeetOneByOneAndSpheresStillMeet) {
  // A kinematic body with three trigger boxes in a row, one sphere trigger
  // and a gate box that only the middle box reaches.
  SceneObject& rack = make("rack", {0, 0, 0});
  body(rack, true, false);
  for (int i = 0; i < 3; ++i)
    box(make("slot" + std::to_string(i), {2.0f * static_cast<float>(i), 0, 0}, &rack), {1, 1, 1}, true);
  SceneObject& ball = make("ball", {0, 0, 3}, &rack);
  ball.addComponent<SphereShape>().radius = 0.5f;
  ball.getComponent<SphereShape>()->isTrigger = true;
  SceneObject& gate = make("gate", {2, 0, 0.6f});
  box(gate, {0.8f, 0.8f, 0.5f}, true);
  auto gateLog = log(gate);
  SceneObject& post = make("post", {0, 0, 3.6f});
  box(post, {0.5f, 0.5f, 0.5f}, true);
  auto postLog = log(post);
  frames(3);
  EXPECT_EQ(*gateLog, (Lines{line(1, "enter", "slot1"), line(2, "stay", "slot1"), line(3, "stay", "slot1")}));
  EXPECT_EQ(*postLog, (Lines{line(1, "enter", "ball"), line(2, "stay", "ball"), line(3, "stay", "ball")}));
  rack.node().setPosition({0, 0, 30});  // far away (a teleport, not swept): both leave
  frames(1);
  EXPECT_EQ(gateLog->back(), line(4, "exit", "slot1"));
  EXPECT_EQ(postLog->back(), line(4, "exit", "ball"));
}

// A rack of trigger boxes on a kinematic body (a few, tested one by one; or
// many, found through the compound's tree first), with or without a sphere
// among them, turned or not: a gate box across three of its boxes meets
// exactly those three, and a post beside the sphere meets the sphere.
TEST_F(TriggerBoxesTest, ARackMeetsAGateBoxByBoxWhateverItsSize) {
  struct Case {
    int slots;
    int gateAt;  // the gate covers slots gateAt - 1 .. gateAt + 1
    bool sphere;
    float yaw;
  };
  const Case cases[] = {{3, 1, false, 0}, {3, 1, true, 90},   {12, 6, false, 0},
                        {12, 9, true, 0}, {12, 4, false, 90}, {16, 14, true, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.slots << " slots, gate at " << c.gateAt << (c.sphere ? ", a sphere" : "")
                                      << ", turned " << c.yaw);
    resetScene();
    const Quat turn = Quat::euler({0, c.yaw, 0});
    SceneObject& rack = make("rack", {1, 0, 2});
    rack.node().setRotation(turn);
    body(rack, true, false);
    for (int i = 0; i < c.slots; ++i)
      box(make("slot" + std::to_string(i), {2.0f * static_cast<float>(i), 0, 0}, &rack), {1, 1, 1}, true);
    if (c.sphere) {
      SceneObject& ball = make("ball", {-2, 0, 0}, &rack);
      auto& sphere = ball.addComponent<SphereShape>();
      sphere.radius = 0.4f;
      sphere.isTrigger = true;
    }
    auto place = [&](SceneObject& o, float alongRack, Vec3 size) {
      o.node().setPosition(Vec3{1, 0, 2} + turn.rotate(Vec3{alongRack, 0, 0}));
      o.node().setRotation(turn);
      box(o, size, true);
      return log(o);
    };
    auto gateLog = place(make("gate", {}), 2.0f * static_cast<float>(c.gateAt), {3.4f, 0.8f, 0.8f});
    auto postLog = place(make("post", {}), -2.5f, {0.4f, 0.4f, 0.4f});  // 0.1 into the sphere
    frames(1);
    Lines want;
    for (int k = c.gateAt - 1; k <= c.gateAt + 1; ++k)
      want.push_back(line(frameNo(), "enter", "slot" + std::to_string(k)));
    EXPECT_EQ(*gateLog, want);
    EXPECT_EQ(*postLog, c.sphere ? Lines{line(frameNo(), "enter", "ball")} : Lines{});
  }
}

// Bullet's distance between two sharp boxes (margin 0): negative when they overlap.
float sharpBoxDistance(Vec3 sizeA, Vec3 posA, Quat rotA, Vec3 sizeB, Vec3 posB, Quat rotB) {
  btBoxShape a(btVector3(sizeA.x, sizeA.y, sizeA.z) * 0.5f), b(btVector3(sizeB.x, sizeB.y, sizeB.z) * 0.5f);
  a.setMargin(0);
  b.setMargin(0);
  const btTransform ta(btQuaternion(rotA.x, rotA.y, rotA.z, rotA.w), btVector3(posA.x, posA.y, posA.z));
  const btTransform tb(btQuaternion(rotB.x, rotB.y, rotB.z, rotB.w), btVector3(posB.x, posB.y, posB.z));
  btGjkEpaSolver2::sResults r;
  if (btGjkEpaSolver2::Distance(&a, ta, &b, tb, btVector3(1, 0, 0), r)) return r.distance;
  btGjkEpaSolver2::Penetration(&a, ta, &b, tb, btVector3(1, 0, 0), r);
  return -std::fabs(r.distance);
}

// Turned every way, most pairs that do not overlap are kept apart by an
// axis across an edge of each box, not by a face.
TEST_F(TriggerBoxesTest, BoxesTurnedEveryWayMeetWhereTheirVolumesOverlap) {
  uint32_t state = 2024;
  auto next = [&] {  // in [0, 1)
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  auto turn = [&] { return normalize(Quat{next() * 2 - 1, next() * 2 - 1, next() * 2 - 1, next() * 2 - 1}); };
  SceneObject& fixed = make("fixed", {0, 0, 0});
  BoxShape& fixedBox = box(fixed, {1, 1, 1}, true);
  auto fixedLog = log(fixed);
  SceneObject& mover = make("mover", {0, 0, 100});
  body(mover, true, false);
  BoxShape& moverBox = box(mover, {1, 1, 1}, true);
  frames(2);
  int met = 0, apart = 0;
  for (int k = 0; k < 300; ++k) {
    const Vec3 sizeA{0.2f + next() * 1.5f, 0.2f + next() * 1.5f, 0.2f + next() * 1.5f};
    const Vec3 sizeB{0.2f + next() * 1.5f, 0.2f + next() * 1.5f, 0.2f + next() * 1.5f};
    const Quat rotA = turn(), rotB = turn();
    const float reach = 0.5f * (length(sizeA) + length(sizeB));
    const Vec3 at = normalize(Vec3{next() * 2 - 1, next() * 2 - 1, next() * 2 - 1}) * (reach * (0.3f + 0.6f * next()));
    const float d = sharpBoxDistance(sizeA, {0, 0, 0}, rotA, sizeB, at, rotB);
    if (std::fabs(d) < 2e-3f) continue;  // touching: within the solvers' tolerance
    fixedBox.size = sizeA;
    fixed.node().setRotation(rotA);
    moverBox.size = sizeB;
    mover.node().setPosition(at);  // far from where it was: a jump, not swept
    mover.node().setRotation(rotB);
    const size_t before = fixedLog->size();
    frames(1);
    const bool entered = fixedLog->size() > before;
    (d < 0 ? met : apart)++;
    ASSERT_EQ(entered, d < 0) << "case " << k << ", Bullet's distance " << d;
    mover.node().setPosition({0, 0, 100});
    frames(1);
  }
  EXPECT_GT(met, 60);
  EXPECT_GT(apart, 60);
}

}  // namespace
}  // namespace haul::phystest
