// Boxes that land on a truck's stack or leave it mid-run are added to, or
// removed from, the truck's built compounds one child at a time. Whatever
// the edits, the truck must answer probes and meet a gate exactly as a truck
// built from scratch with the boxes it ends with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "platform/physics_fixture.h"

namespace haul::phystest {
namespace {

enum class Op { Add, Land, Leave, Destroy, Shift };

// One edit: Add creates a box on the stack, Land moves a pile box onto it,
// Leave takes a stack box off (far away), Destroy removes it, Shift moves a
// stack box to another slot (boxes close up when one leaves).
struct Edit {
  Op op;
  std::string name;
  int slot = 0;
  bool trigger = true;
  bool frameAfter = true;  // false: the next edit comes in the same frame
};

struct EditCase {
  const char* label;
  std::vector<Edit> edits;
};

Vec3 slotPos(int k) {
  return {static_cast<float>(k % 3 - 1) * 0.9f, 1.2f + static_cast<float>(k / 3) * 0.9f, 0};
}

class CompoundEditTest : public PhysicsFixture, public ::testing::WithParamInterface<EditCase> {
 protected:
  struct Placed {
    int slot;
    bool trigger;
  };

  void buildTruck() {
    truck = &make("truck", {0, 0, 0});
    body(*truck, true, false);
    box(*truck, {2, 1, 4});
    stack = &make("stack", {0, 0, 0}, truck);
    SceneObject& gate = make("gate", {0, 0, 10});
    box(gate, {6, 8, 0.5f}, true);
    gateLog = log(gate);
  }
  SceneObject& addCargo(const std::string& name, int slot, bool trigger) {
    SceneObject& o = make(name, slotPos(slot), stack);
    box(o, {0.8f, 0.8f, 0.8f}, trigger);
    objects[name] = &o;
    return o;
  }

  // Probes at every slot and the gate's reports over a drive through it,
  // each frame counted from the drive's start and sorted within the frame
  // (pair order follows registration ids, which differ between the runs).
  std::vector<std::string> snapshot() {
    std::vector<std::string> out;
    for (int k = 0; k < 12; ++k) {
      std::vector<std::string> hit;
      for (Shape* s : physics().overlapSphere(truck->node().position() + slotPos(k), 0.3f, ~0u))
        hit.push_back(s->object().name());
      std::sort(hit.begin(), hit.end());
      std::string l = "slot" + std::to_string(k) + ":";
      for (const std::string& h : hit) l += " " + h;
      out.push_back(l);
    }
    const size_t before = gateLog->size();
    const uint64_t start = frameNo();
    for (int i = 1; i <= 28; ++i) {
      truck->node().setPosition({0, 0, 14.0f * static_cast<float>(i) / 28.0f});
      frames(1);
    }
    std::vector<std::string> drive;
    for (size_t i = before; i < gateLog->size(); ++i) {
      const std::string& l = (*gateLog)[i];
      const size_t sp = l.find(' ');
      drive.push_back(std::to_string(std::stoull(l.substr(0, sp)) - start) + l.substr(sp));
    }
    std::sort(drive.begin(), drive.end());
    out.insert(out.end(), drive.begin(), drive.end());
    return out;
  }

  SceneObject* truck = nullptr;
  SceneObject* stack = nullptr;
  std::shared_ptr<Lines> gateLog;
  std::map<std::string, SceneObject*> objects;
};

TEST_P(CompoundEditTest, TheTruckAnswersAsOneBuiltWithItsFinalBoxes) {
  // The edited run: six boxes loaded at the start, a pile beside the road.
  buildTruck();
  std::map<std::string, Placed> onStack;
  for (int k = 0; k < 6; ++k) {
    const std::string name = "c" + std::to_string(k);
    addCargo(name, k, k != 4);  // c4 is solid: it lives in the truck's other compound
    onStack[name] = {k, k != 4};
  }
  for (int k = 0; k < 3; ++k) {
    SceneObject& p = make("p" + std::to_string(k), {20, 0.5f, static_cast<float>(k) * 2});
    box(p, {0.8f, 0.8f, 0.8f}, k != 1);
    objects[p.name()] = &p;
  }
  frames(2);
  for (const Edit& e : GetParam().edits) {
    SceneObject* o = objects.count(e.name) ? objects[e.name] : nullptr;
    switch (e.op) {
      case Op::Add:
        addCargo(e.name, e.slot, e.trigger);
        onStack[e.name] = {e.slot, e.trigger};
        break;
      case Op::Land:
        ASSERT_TRUE(o) << e.name;
        o->node().setParent(&stack->node(), false);
        o->node().setLocalPosition(slotPos(e.slot));
        onStack[e.name] = {e.slot, o->getComponent<BoxShape>()->isTrigger};
        break;
      case Op::Leave:
        ASSERT_TRUE(o) << e.name;
        o->node().setParent(nullptr, true);
        o->node().setPosition({50, 0, 0});
        onStack.erase(e.name);
        break;
      case Op::Shift:
        ASSERT_TRUE(o) << e.name;
        o->node().setLocalPosition(slotPos(e.slot));
        onStack[e.name].slot = e.slot;
        break;
      case Op::Destroy:
        ASSERT_TRUE(o) << e.name;
        scene().destroy(*o);
        objects.erase(e.name);
        onStack.erase(e.name);
        break;
    }
    if (e.frameAfter) frames(1);
  }
  frames(1);
  const std::vector<std::string> edited = snapshot();

  // The same truck built at once with the boxes the edits left on it.
  resetScene();
  objects.clear();
  buildTruck();
  for (const auto& [name, p] : onStack) addCargo(name, p.slot, p.trigger);
  frames(2);
  const std::vector<std::string> fresh = snapshot();

  EXPECT_EQ(edited, fresh);
  // The drive met the gate at all (the comparison is not of two empty runs).
  EXPECT_GT(edited.size(), 12u);
}

const EditCase kCases[] = {
    {"a box lands on top", {{Op::Add, "n0", 6}}},
    {"the first box leaves", {{Op::Destroy, "c0"}}},
    {"a middle box leaves, the last takes its place", {{Op::Leave, "c2"}}},
    {"boxes close up after one leaves", {{Op::Destroy, "c1"}, {Op::Shift, "c5", 1}, {Op::Shift, "c2", 5}}},
    {"the last box leaves then one lands", {{Op::Destroy, "c5"}, {Op::Add, "n0", 5}}},
    {"pile boxes land and stack boxes leave",
     {{Op::Land, "p0", 6}, {Op::Leave, "c1"}, {Op::Land, "p2", 7}, {Op::Destroy, "c3"}, {Op::Add, "n0", 8}}},
    {"the solid box leaves and a solid one lands", {{Op::Destroy, "c4"}, {Op::Land, "p1", 9}}},
    {"the stack emptied and loaded again",
     {{Op::Destroy, "c0"},
      {Op::Destroy, "c1"},
      {Op::Leave, "c2"},
      {Op::Destroy, "c3"},
      {Op::Leave, "c5"},
      {Op::Add, "n0", 0, false},
      {Op::Destroy, "c4"},
      {Op::Add, "n1", 10}}},
    {"lands and leaves in one frame",
     {{Op::Leave, "c1", 0, true, false},
      {Op::Add, "n0", 6, true, false},
      {Op::Destroy, "c3", 0, true, false},
      {Op::Land, "p1", 7, true, false},
      {Op::Destroy, "n0"}}},
};

INSTANTIATE_TEST_SUITE_P(Edits, CompoundEditTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EditCase>& i) {
                           std::string n;
                           for (const char* c = i.param.label; *c; ++c)
                             n += (std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
                           return n;
                         });

}  // namespace
}  // namespace haul::phystest
