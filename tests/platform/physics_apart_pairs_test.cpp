// Pairs whose true shapes are apart cost no narrow phase: two kinematic
// bodies kept in the broadphase by loose boxes, a body near a road trigger,
// a probe near a car. Whatever is skipped, every report and every probe
// answer must come on the very step the shapes meet or part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

using ApartPairs = PhysicsFixture;

// Two unit boxes overlap (or touch) while their centres are at most 1 apart on every axis.
bool unitBoxesMeet(Vec3 a, Vec3 b) {
  return std::fabs(a.x - b.x) <= 1 && std::fabs(a.y - b.y) <= 1 && std::fabs(a.z - b.z) <= 1;
}

// The steps (1, 2, ...) on which a pair of solids starts to touch: each is
// a collision report, once per touching stretch.
std::vector<int> touchStarts(const std::vector<bool>& touching) {
  std::vector<int> out;
  for (size_t i = 0; i < touching.size(); ++i)
    if (touching[i] && (i == 0 || !touching[i - 1])) out.push_back(static_cast<int>(i) + 1);
  return out;
}

// The steps of the log's reports of `kind` with `other`, where the log's
// first frame is step 1.
std::vector<int> reportSteps(const Lines& log, uint64_t frame0, const std::string& kind, const std::string& other) {
  std::vector<int> out;
  for (const std::string& l : log)
    if (l.substr(l.find(' ') + 1) == kind + " " + other)
      out.push_back(static_cast<int>(std::stoull(l.substr(0, l.find(' '))) - frame0));
  return out;
}

// A kinematic car drives through a kinematic one standing still, away,
// and back through it: every stretch of touching starts with one report on
// each side, on its first step, however far apart the cars were between.
TEST_F(ApartPairs, KinematicBodiesReportEachNewTouchOnItsFirstStep) {
  struct Case {
    const char* name;
    float speed;  // along x, per step
    int steps;    // each way
  };
  const Case cases[] = {
      {"slow", 0.05f, 160},
      {"quick", 0.23f, 40},
      {"crawl", 0.011f, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetScene();
    SceneObject& parked = make("Parked", {0, 0, 0});
    body(parked, true, false);
    box(parked, {1, 1, 1});
    auto parkedLog = log(parked);
    SceneObject& car = make("Car", {-4, 0.3f, 0});
    body(car, true, false);
    box(car, {1, 1, 1});
    auto carLog = log(car);
    frames(1);
    const uint64_t frame0 = frameNo();
    std::vector<bool> touching;
    Vec3 at{-4, 0.3f, 0};
    for (int i = 0; i < 2 * c.steps; ++i) {
      at.x += i < c.steps ? c.speed : -c.speed;
      car.node().setPosition(at);
      frames(1);
      touching.push_back(unitBoxesMeet(at, {}));
    }
    const std::vector<int> want = touchStarts(touching);
    ASSERT_EQ(want.size(), 2u);  // through and back
    EXPECT_EQ(reportSteps(*carLog, frame0, "hit", "Parked"), want);
    EXPECT_EQ(reportSteps(*parkedLog, frame0, "hit", "Car"), want);
  }
}

// A body of two boxes far apart: only the child that reaches the other body
// touches it, also when the child was moved there by hand while the body
// itself stood still, and again after it went away and came back.
TEST_F(ApartPairs, AChildMovedInsideItsBodyTouchesOnTheStepItArrives) {
  SceneObject& rack = make("Rack", {0, 0, 0});
  body(rack, true, false);
  SceneObject& near = make("NearArm", {-3, 0, 0}, &rack);
  box(near, {1, 1, 1});
  SceneObject& arm = make("Arm", {6, 0, 0}, &rack);
  box(arm, {1, 1, 1});
  auto armLog = log(arm);
  auto nearLog = log(near);
  SceneObject& post = make("Post", {0, 0, 4});
  body(post, true, false);
  box(post, {1, 1, 1});
  auto postLog = log(post);
  frames(3);
  EXPECT_TRUE(postLog->empty());
  // The arm swings round towards the post in steps of 0.5: it touches once
  // its centre is within 1 of the post's.
  const uint64_t frame0 = frameNo();
  std::vector<bool> touching;
  const Vec3 path[] = {{6, 0, 0},    {4, 0, 2},    {2, 0, 3},    {1.2f, 0, 3.5f}, {0.6f, 0, 3.8f},
                       {0, 0, 3.5f}, {0, 0, 2.5f}, {0, 0, 1.5f}, {0, 0, 3.2f},    {6, 0, 0}};
  for (Vec3 p : path) {
    arm.node().setLocalPosition(p);
    frames(1);
    touching.push_back(unitBoxesMeet(p, {0, 0, 4}));
  }
  EXPECT_EQ(reportSteps(*armLog, frame0, "hit", "Post"), touchStarts(touching));
  EXPECT_EQ(reportSteps(*postLog, frame0, "hit", "Arm"), touchStarts(touching));
  EXPECT_TRUE(nearLog->empty());
}

// A car parked beside a road trigger, which is moved onto it and off it by
// hand, disabled while over it, and destroyed while over it: enter, stay and
// exit come on the steps where the boxes overlap or stop overlapping.
TEST_F(ApartPairs, ATriggerMovedDisabledOrDestroyedByHandReportsOnThatStep) {
  SceneObject& car = make("Car", {0, 0, 0});
  body(car, true, false);
  box(car, {1, 1, 1});
  auto carLog = log(car);
  SceneObject& gate = make("Gate", {0, 0, 1.5f});
  BoxShape& gateBox = box(gate, {1, 1, 1}, true);
  frames(2);
  EXPECT_TRUE(carLog->empty());
  const uint64_t f0 = frameNo();
  gate.node().setPosition({0, 0, 0.8f});  // overlapping
  frames(2);
  gate.node().setPosition({0, 0, 1.2f});  // apart again (the loose box still holds both)
  frames(1);
  gate.node().setPosition({0.5f, 0.5f, 0.5f});
  frames(1);
  gateBox.setEnabled(false);  // leaves the world at once, with its exit
  frames(1);
  gateBox.setEnabled(true);
  frames(1);
  const Lines want = {line(f0 + 1, "enter", "Gate"), line(f0 + 2, "stay", "Gate"), line(f0 + 3, "exit", "Gate"),
                      line(f0 + 4, "enter", "Gate"), line(f0 + 4, "exit", "Gate"), line(f0 + 6, "enter", "Gate")};
  EXPECT_EQ(*carLog, want);
  scene().destroy(gate);  // at the end of the next frame, which still sees it
  frames(2);
  const Lines after = {line(f0 + 7, "stay", "Gate"), line(f0 + 7, "exit", "Gate")};
  EXPECT_EQ(Lines(carLog->begin() + static_cast<long>(std::min(want.size(), carLog->size())), carLog->end()), after);
}

// Two kinematic bodies left overlapping, standing still: the touch is
// reported once. Then one of them changes in one way or another for a few
// steps, so that they no longer touch, and changes back: each new touch is
// reported again, on the step it starts. The moves part them by 0.05 only,
// so that their loose broadphase boxes still meet and the pair lives on.
TEST_F(ApartPairs, ARestingPairNoticesEveryWayItsSidesChange) {
  struct Case {
    const char* name;
    // Parts them (true) or puts them back (false).
    std::function<void(SceneObject& body, SceneObject& arm, BoxShape& armBox, bool part)> change;
  };
  const Case cases[] = {
      {"the arm is moved within its body",
       [](SceneObject&, SceneObject& arm, BoxShape&, bool part) {
         arm.node().setLocalPosition(part ? Vec3{0, 0.8f, 0.5f} : Vec3{0, 0, 0.5f});
       }},
      {"the arm is turned within its body",
       [](SceneObject&, SceneObject& arm, BoxShape&, bool part) {
         arm.node().setLocalRotation(part ? Quat::euler(0, 90, 0) : Quat{});
       }},
      {"the body is moved",
       [](SceneObject& body, SceneObject&, BoxShape&, bool part) {
         body.node().setPosition(part ? Vec3{0, 0.8f, 0} : Vec3{0, 0, 0});
       }},
      {"the arm is switched off",
       [](SceneObject&, SceneObject&, BoxShape& armBox, bool part) { armBox.setEnabled(!part); }},
      {"the arm grows",
       [](SceneObject&, SceneObject&, BoxShape& armBox, bool part) {
         armBox.size = part ? Vec3{0.2f, 0.2f, 0.2f} : Vec3{3, 0.5f, 0.5f};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetScene();
    SceneObject& truck = make("Truck", {0, 0, 0});
    body(truck, true, false);
    SceneObject& arm = make("Arm", {0, 0, 0.5f}, &truck);
    // Long and thin along x: turned by 90 degrees it leaves the post.
    BoxShape& armBox = box(arm, {3, 0.5f, 0.5f});
    // The post drives up to the arm (so that the broadphase holds it by a
    // loose box, a little larger than its own all round) and stops there.
    SceneObject& post = make("Post", {1.2f, 0, 2.2f});
    body(post, true, false);
    box(post, {1, 1, 1});
    auto postLog = log(post);
    frames(1);
    const uint64_t f0 = frameNo();
    post.node().setPosition({1.2f, 0, 1.7f});
    frames(1);
    post.node().setPosition({1.2f, 0, 1.2f});
    frames(1);
    frames(4);  // at rest, touching
    c.change(truck, arm, armBox, true);
    frames(3);
    c.change(truck, arm, armBox, false);
    frames(3);
    const std::vector<int> steps = reportSteps(*postLog, f0, "hit", "Arm");
    EXPECT_EQ(steps, (std::vector<int>{2, 10})) << "reports: " << ::testing::PrintToString(*postLog);
  }
}

// Turns another shape off when its object is entered.
class ShapeOffOnEnter : public Component {
  HAUL_COMPONENT(ShapeOffOnEnter)
 public:
  Shape* target = nullptr;
  void onTriggerEnter(Shape&) override {
    if (target) target->setEnabled(false);
    target = nullptr;
  }
};
HAUL_REGISTER_COMPONENT(ShapeOffOnEnter)
void ShapeOffOnEnter::describe(TypeBuilder<ShapeOffOnEnter>&) {}

// A car enters four gates in one step; the first gate's report turns the
// second gate off, so the pairs behind it move up while the step's reports
// are handed out: each later report still reaches its own pair (marked as
// entered, so that the next step stays), and the removed pair reports nothing.
TEST_F(ApartPairs, ReportsReachTheirPairsWhenACallbackRemovesAnEarlierOne) {
  std::vector<BoxShape*> gates;
  for (int i = 0; i < 4; ++i) {
    SceneObject& g = make("Gate" + std::to_string(i), {0, 0, 3.0f + 0.1f * static_cast<float>(i)});
    gates.push_back(&box(g, {1, 1, 1}, true));
  }
  gates[0]->object().addComponent<ShapeOffOnEnter>().target = gates[1];
  SceneObject& car = make("Car", {0, 0, 0});
  body(car, true, false);
  box(car, {1, 1, 1});
  auto carLog = log(car);
  frames(2);
  const uint64_t f0 = frameNo();
  car.node().setPosition({0, 0, 3.1f});
  frames(2);
  const Lines want = {line(f0 + 1, "enter", "Gate0"), line(f0 + 1, "enter", "Gate2"), line(f0 + 1, "enter", "Gate3"),
                      line(f0 + 2, "stay", "Gate0"),  line(f0 + 2, "stay", "Gate2"),  line(f0 + 2, "stay", "Gate3")};
  EXPECT_EQ(*carLog, want);
}

// Probes round a car's box, on its layer and on others: the answer is the
// exact distance from the box, at its faces, edges and corners, just inside
// and just outside, whether the probe asks for all shapes or only one.
TEST_F(ApartPairs, ProbesNearABodyAnswerByItsTrueBoxOnEachLayerMask) {
  SceneObject& car = make("Car", {10, 0, 0});
  car.setLayer(4);
  body(car, true, false);
  box(car, {2, 1, 4});  // half extents 1, 0.5, 2
  SceneObject& other = make("Other", {-10, 0, 0});
  other.setLayer(6);
  body(other, true, false);
  box(other, {2, 1, 4});
  frames(1);
  // Move both so that their broadphase boxes are loose (stretched ahead).
  for (int i = 1; i <= 5; ++i) {
    car.node().setPosition({10 + 0.1f * static_cast<float>(i), 0, 0});
    other.node().setPosition({-10 + 0.1f * static_cast<float>(i), 0, 0});
    frames(1);
  }
  const Vec3 carAt{10.5f, 0, 0};
  const float r = 0.4f;
  // A corner's diagonal offset of length r. Bullet rounds a box's corners by
  // its margin (0.04): a sphere on the diagonal meets it when closer than
  // r - 0.04 * (sqrt(3) - 1) to the corner.
  const float d = r / std::sqrt(3.0f);
  struct Case {
    const char* name;
    Vec3 offset;  // from the car's centre
    bool meets;
  };
  const Case cases[] = {
      {"inside", {0.2f, 0.1f, 1.0f}, true},
      {"just off a face", {1 + r - 0.01f, 0, 0}, true},
      {"just past a face", {1 + r + 0.01f, 0, 0}, false},
      {"just off the front", {0, 0, 2 + r - 0.01f}, true},
      {"just past the front", {0, 0, 2 + r + 0.01f}, false},
      {"near a corner", {1 + d * 0.9f, 0.5f + d * 0.9f, 2 + d * 0.9f}, true},
      {"past a corner", {1 + d * 0.96f, 0.5f + d * 0.96f, 2 + d * 0.96f}, false},
      {"beyond the corner's box", {1 + r * 0.9f, 0.5f + r * 0.9f, 2 + r * 0.9f}, false},
      {"ahead, in its loose box", {1.5f, 0, 0}, false},
      {"far", {5, 0, 0}, false},
  };
  struct Mask {
    uint32_t bits;
    bool carOn;
  };
  const Mask masks[] = {
      {1u << 4, true}, {(1u << 4) | (1u << 6), true}, {1u << 6, false}, {1u << 9, false}, {~0u, true}};
  for (const Mask& m : masks) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << ", mask " << m.bits);
      const Vec3 at = carAt + c.offset;
      const bool want = c.meets && m.carOn;
      EXPECT_EQ(physics().checkSphere(at, r, m.bits), want);
      const std::vector<Shape*> found = physics().overlapSphere(at, r, m.bits);
      ASSERT_EQ(found.size(), want ? 1u : 0u);
      if (want) {
        EXPECT_EQ(found[0]->object().name(), "Car");
      }
    }
  }
}

}  // namespace
}  // namespace haul::phystest
