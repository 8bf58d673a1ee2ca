// Body-less boxes at the scene root (a level's road triggers) are checked on
// their own each step, apart from the other shapes. A root box that stood
// still for many steps among nested and body shapes must still be seen at
// the next step when it is moved, reshaped or made solid, and a box that
// leaves the root or comes back to it must be checked the way it is placed
// now.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

class RootBoxTest : public PhysicsFixture {
 public:
  static constexpr int kGates = 12;
  // kGates unit trigger gates at the root, 10 apart along z, with a nested
  // gate and a body's trigger shape registered between them (so that root
  // boxes and other shapes alternate in registration order), and a unit
  // kinematic probe at `probeAt`.
  void build(Vec3 probeAt) {
    holder = &make("holder", {100, 0, 0});
    SceneObject& carrier = make("carrier", {-100, 0, 0});
    body(carrier, true, false);
    for (int i = 0; i < kGates; ++i) {
      SceneObject& g = make("gate" + std::to_string(i), {0, 0, 10.0f * static_cast<float>(i)});
      gates.push_back(&g);
      boxes.push_back(&box(g, {1, 1, 1}, true));
      if (i % 3 == 1) box(make("nested" + std::to_string(i), {0, 5, 0}, holder), {1, 1, 1}, true);
      if (i % 4 == 2) box(make("ridden" + std::to_string(i), {0, 0, 0}, &carrier), {1, 1, 1}, true);
    }
    probe = &make("probe", probeAt);
    box(*probe, {1, 1, 1});
    body(*probe, true, false);
    probeLog = log(*probe);
  }
  bool saw(const char* kind, const std::string& name) const {
    const std::string l = line(frameNo(), kind, name);
    for (const std::string& x : *probeLog)
      if (x == l) return true;
    return false;
  }
  static Vec3 gateAt(int i) { return {0, 0, 10.0f * static_cast<float>(i)}; }
  SceneObject *holder = nullptr, *probe = nullptr;
  std::vector<SceneObject*> gates;
  std::vector<BoxShape*> boxes;
  std::shared_ptr<Lines> probeLog;
};

TEST_F(RootBoxTest, AChangeOfAStillRootBoxIsSeenAtTheNextStep) {
  // Each change is undone some steps later, which must be seen too (the box
  // is back to what it was before the change, not to what the step holds).
  struct Case {
    const char* what;
    bool startsInside;  // else the probe starts 1.5 beside the gate along x
    std::function<void(SceneObject&, BoxShape&, Vec3 place)> change, undo;  // place: the gate's own
  };
  const Case cases[] = {
      {"moved", true,
       [](SceneObject& g, BoxShape&, Vec3) {
         g.node().setLocalPosition({0, 40, 0});
       },
       [](SceneObject& g, BoxShape&, Vec3 place) { g.node().setLocalPosition(place); }},
      {"centre moved", true,
       [](SceneObject&, BoxShape& b, Vec3) {
         b.centre = {0, 8, 0};
       },
       [](SceneObject&, BoxShape& b, Vec3) {
         b.centre = {0, 0, 0};
       }},
      {"size grown", false,
       [](SceneObject&, BoxShape& b, Vec3) {
         b.size = {4, 1, 1};
       },
       [](SceneObject&, BoxShape& b, Vec3) {
         b.size = {1, 1, 1};
       }},
      {"made solid", true, [](SceneObject&, BoxShape& b, Vec3) { b.isTrigger = false; },
       [](SceneObject&, BoxShape& b, Vec3) { b.isTrigger = true; }},
  };
  for (const Case& c : cases)
    for (int gate : {0, 5, kGates - 1}) {
      SCOPED_TRACE(std::string(c.what) + " gate " + std::to_string(gate));
      resetScene();
      gates.clear();
      boxes.clear();
      Vec3 at = gateAt(gate);
      if (!c.startsInside) at.x += 1.5f;
      build(at);
      frames(60);  // long past every shape's first syncs
      const std::string name = "gate" + std::to_string(gate);
      ASSERT_EQ(saw("stay", name), c.startsInside);
      SceneObject& g = *gates[static_cast<size_t>(gate)];
      BoxShape& b = *boxes[static_cast<size_t>(gate)];
      c.change(g, b, gateAt(gate));
      frames(1);
      EXPECT_TRUE(saw(c.startsInside ? "exit" : "enter", name));
      frames(20);
      c.undo(g, b, gateAt(gate));
      frames(1);
      EXPECT_TRUE(saw(c.startsInside ? "enter" : "exit", name));
    }
}

TEST_F(RootBoxTest, SeveralRootBoxesChangedInOneStepAreAllSeen) {
  // The probe spans gates 3 to 7; three of them (and a nested gate's parent)
  // change in the same step.
  build({0, 0, 50});
  probe->getComponent<BoxShape>()->size = {1, 1, 42};
  frames(60);
  for (int i = 3; i <= 7; ++i) ASSERT_TRUE(saw("stay", "gate" + std::to_string(i))) << i;
  gates[3]->node().setLocalPosition({0, 40, 0});
  boxes[5]->isTrigger = false;
  boxes[7]->centre = {0, 30, 0};
  holder->node().setLocalPosition({0, 0, 10});  // brings nested1 (at y 5) no nearer: a change elsewhere
  frames(1);
  EXPECT_TRUE(saw("exit", "gate3"));
  EXPECT_TRUE(saw("exit", "gate5"));
  EXPECT_TRUE(saw("exit", "gate7"));
  EXPECT_TRUE(saw("stay", "gate4"));
  EXPECT_TRUE(saw("stay", "gate6"));
}

TEST_F(RootBoxTest, ABoxThatLeavesTheRootAndComesBackIsCheckedAsPlacedNow) {
  build(gateAt(5));
  SceneObject& g = *gates[5];
  frames(60);
  ASSERT_TRUE(saw("stay", "gate5"));
  // Under the holder (100 along x): the gate leaves the probe.
  g.node().setParent(&holder->node(), false);
  frames(1);
  EXPECT_TRUE(saw("exit", "gate5"));
  frames(30);
  // Only the parent moves: the gate's own node keeps its stamp.
  holder->node().setLocalPosition({0, 0, 0});
  frames(1);
  EXPECT_TRUE(saw("enter", "gate5"));
  frames(30);
  // Back at the root where it stands, then still for a while, then moved.
  g.node().setParent(nullptr, true);
  holder->node().setLocalPosition({100, 0, 0});
  frames(30);
  ASSERT_TRUE(saw("stay", "gate5"));
  g.node().setLocalPosition({0, 40, 0});
  frames(1);
  EXPECT_TRUE(saw("exit", "gate5"));
}

TEST_F(RootBoxTest, RootBoxesAreStillCheckedWhileOtherShapesComeAndGo) {
  // Nested and body shapes removed, and new ones added (a new root gate
  // among them), one at a time between steps: every root gate's change
  // is still seen, the new gate's too.
  build(gateAt(4));
  frames(60);
  std::vector<std::string> names;
  for (int i = 0; i < kGates; ++i) {
    if (i % 3 == 1) names.push_back("nested" + std::to_string(i));
    if (i % 4 == 2) names.push_back("ridden" + std::to_string(i));
  }
  for (const std::string& n : names) {
    scene().destroy(*scene().findByName(n));
    frames(3);
    box(make("late" + n, {0, 5, 0}, holder), {1, 1, 1}, true);
    frames(3);
  }
  SceneObject& fresh = make("fresh", {0, 0, 200});
  box(fresh, {1, 1, 1}, true);
  frames(30);
  ASSERT_TRUE(saw("stay", "gate4"));
  fresh.getComponent<BoxShape>()->centre = {0, 0, 40 - 200};  // onto the probe
  frames(1);
  EXPECT_TRUE(saw("enter", "fresh"));
  boxes[4]->centre = {0, 30, 0};
  frames(1);
  EXPECT_TRUE(saw("exit", "gate4"));
}

TEST_F(RootBoxTest, RootBoxesAreStillCheckedAfterOthersAreRemoved) {
  // Removing most gates closes the gaps among the shapes' slots: the gate
  // left last must still be checked in its new slot.
  build(gateAt(kGates - 1));
  frames(60);
  for (int i = 0; i < kGates - 1; ++i) scene().destroy(*gates[static_cast<size_t>(i)]);
  frames(30);
  const std::string name = "gate" + std::to_string(kGates - 1);
  ASSERT_TRUE(saw("stay", name));
  boxes[kGates - 1]->centre = {0, 30, 0};
  frames(1);
  EXPECT_TRUE(saw("exit", name));
}

}  // namespace
}  // namespace haul::phystest
