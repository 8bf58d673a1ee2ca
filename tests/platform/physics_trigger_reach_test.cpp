// A body of one box far from the body's own node (an offset child, the body
// turned) meets triggers where the box is, corner first; stay
// reports reach every component that listens to them, also one added by
// another report's callback earlier in the same step.
#include <gtest/gtest.h>

#include <string>

#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

// Listens to stays only.
class StayCount : public Component {
  HAUL_COMPONENT(StayCount)
 public:
  std::shared_ptr<Lines> out = std::make_shared<Lines>();
  void onTriggerStay(Shape& o) override {
    out->push_back(std::to_string(engine().frameCount()) + " stay " + o.object().name());
  }
};

// On its first trigger enter, adds a StayCount to `target` (whose lines go to `out`).
class AddStayCountOnEnter : public Component {
  HAUL_COMPONENT(AddStayCountOnEnter)
 public:
  SceneObject* target = nullptr;
  std::shared_ptr<Lines> out;
  void onTriggerEnter(Shape&) override {
    if (!target || out) return;
    out = target->addComponent<StayCount>().out;
  }
};

}  // namespace

HAUL_REGISTER_COMPONENT(StayCount)
void StayCount::describe(TypeBuilder<StayCount>&) {}
HAUL_REGISTER_COMPONENT(AddStayCountOnEnter)
void AddStayCountOnEnter::describe(TypeBuilder<AddStayCountOnEnter>&) {}

namespace {

class TriggerReachTest : public PhysicsFixture {};

TEST_F(TriggerReachTest, AnOffsetBoxOfAOneBoxBodyMeetsTriggersWhereItIs) {
  // A kinematic body turned `yaw` about y with one unit box 4 units out along
  // its x axis; a unit trigger box placed relative to that box's centre
  // (along the world's axes). Upright, the two overlap at a corner when
  // every offset is under 1 and are apart when one is over.
  struct Case {
    float yaw;
    Vec3 offset;  // the trigger's centre from the box's, in the world
    bool overlaps;
  };
  const Case cases[] = {
      {0, {0, 0, 0}, true},
      {90, {0, 0, 0}, true},
      {180, {0, 0, 0}, true},
      {-90, {0, 0, 0}, true},
      {0, {0.99f, 0.99f, 0.99f}, true},
      {90, {-0.99f, 0.99f, -0.99f}, true},
      {180, {0.99f, -0.99f, 0.99f}, true},
      {0, {1.02f, 0.9f, 0.9f}, false},
      {90, {0.9f, 1.02f, 0.9f}, false},
      {0, {-1.02f, -1.02f, -1.02f}, false},
      // Turned 45 degrees, the box's edge reaches 0.707 along the world's x.
      {45, {1.15f, 0, 0}, true},
      {45, {0, 0, -1.15f}, true},
      {45, {1.25f, 0, 0}, false},
  };
  for (bool triggerBox : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(triggerBox ? "a trigger box" : "a solid box") + " turned " + std::to_string(c.yaw) +
                   ", trigger at " + std::to_string(c.offset.x) + " " + std::to_string(c.offset.y) + " " +
                   std::to_string(c.offset.z));
      resetScene();
      SceneObject& car = make("car", {10, 0, 10});
      car.node().setRotation(Quat::euler({0, c.yaw, 0}));
      body(car, true, false);
      SceneObject& carBox = make("carBox", {4, 0, 0}, &car);
      box(carBox, {1, 1, 1}, triggerBox);
      auto carLog = log(carBox);
      const Vec3 centre = Vec3{10, 0, 10} + Quat::euler({0, c.yaw, 0}).rotate({4, 0, 0});
      SceneObject& zone = make("zone", centre + c.offset);
      box(zone, {1, 1, 1}, true);
      // The mirror place on the other side of the body holds nothing.
      SceneObject& mirror = make("mirror", Vec3{20, 0, 20} - centre);
      box(mirror, {1, 1, 1}, true);
      const uint64_t f = frameNo();
      frames(2);
      if (c.overlaps)
        EXPECT_EQ(*carLog, (Lines{line(f + 1, "enter", "zone"), line(f + 2, "stay", "zone")}));
      else
        EXPECT_TRUE(carLog->empty());
    }
  }
}

TEST_F(TriggerReachTest, StaysReachEveryListenerAlsoOneAddedEarlierInTheStep) {
  // `first` enters its gate on step 3; its enter report (delivered before the
  // stays of that step: its shapes were made first) adds the first stay
  // listener to `zone`, which `second` has been standing in from the start.
  SceneObject& first = make("first", {-5, 0, 0});
  body(first, true, false);
  box(first, {1, 1, 1}, true);
  auto& adder = first.addComponent<AddStayCountOnEnter>();
  SceneObject& gate = make("gate", {5, 0, 0});
  box(gate, {1, 1, 1}, true);
  SceneObject& zone = make("zone", {0, 0, 5});
  box(zone, {2, 2, 2}, true);
  SceneObject& second = make("second", {0, 0, 5});
  body(second, true, false);
  box(second, {1, 1, 1}, true);
  auto secondStays = second.addComponent<StayCount>().out;
  adder.target = &zone;
  frames(2);
  EXPECT_EQ(*secondStays, (Lines{line(2, "stay", "zone")}));
  first.node().setPosition({5, 0, 0});
  frames(1);
  ASSERT_TRUE(adder.out);
  EXPECT_EQ(*adder.out, (Lines{line(3, "stay", "second")}));
  frames(1);
  EXPECT_EQ(*adder.out, (Lines{line(3, "stay", "second"), line(4, "stay", "second")}));
  // The listener destroyed: the zone hears nothing more, `second` still does.
  scene().destroy(*zone.getComponent<StayCount>());
  frames(2);
  EXPECT_EQ(adder.out->size(), 2u);
  EXPECT_EQ(*secondStays, (Lines{line(2, "stay", "zone"), line(3, "stay", "zone"), line(4, "stay", "zone"),
                                 line(5, "stay", "zone"), line(6, "stay", "zone")}));
}

}  // namespace
}  // namespace haul::phystest
