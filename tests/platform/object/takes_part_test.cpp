// Whether a component takes part in the frame passes follows every change
// of the flags it depends on, its own and its object's and its parents',
// made between frames or by another component during a pass.
#include <algorithm>

#include "../support/engine_fixture.h"

namespace haul::coretest {
namespace {

// A started component at the bottom of grandparent > parent > target, a
// spare root to move it under, and a probe updated before the target that
// makes the change during the update pass.
struct Family {
  SceneObject& grandparent;
  SceneObject& parent;
  SceneObject& target;
  SceneObject& spare;
  TraceProbe& probe;
};

struct FlagCase {
  const char* name;
  std::function<void(Scene&, Family&)> change;
  bool takesPart;  // right after the change, and for the rest of the frame
  bool objectSurvives;
};

class TakesPartTest : public EngineTest {
 protected:
  Family family() {
    TraceProbe& first = probe("first");
    SceneObject& g = object("g");
    SceneObject& p = object("p");
    p.node().setParent(&g.node());
    SceneObject& t = object("t");
    t.node().setParent(&p.node());
    SceneObject& spare = object("spare");
    TraceProbe& target = t.addComponent<TraceProbe>();
    (void)first;
    return {g, p, t, spare, target};
  }
  TraceProbe& first() { return *scene().findByName("first")->getComponent<TraceProbe>(); }
};

class TakesPartAfter : public TakesPartTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(TakesPartAfter, ChangeMadeDuringTheUpdatePass) {
  const FlagCase& c = GetParam();
  Family f = family();
  frames(1);
  ASSERT_TRUE(f.probe.takesPartInFrame());
  bool seen = !c.takesPart;
  first().onUpdateHook = [&](TraceProbe& self) {
    c.change(scene(), f);
    seen = f.probe.takesPartInFrame();
    mark("changed");
    self.onUpdateHook = nullptr;
  };
  trace().clear();
  frames(3);  // the change's frame and two more: at least one physics step
  EXPECT_EQ(seen, c.takesPart);
  // The same frame's later passes and the next frames agree with the flag.
  const auto& all = trace();
  auto from = std::find(all.begin(), all.end(), "changed");
  ASSERT_NE(from, all.end());
  auto count = [&](const char* entry) { return std::count(from, all.end(), entry); };
  EXPECT_EQ(count("t.update"), c.takesPart ? 3 : 0);
  EXPECT_EQ(count("t.lateUpdate"), c.takesPart ? 3 : 0);
  if (c.takesPart)
    EXPECT_GE(count("t.fixedUpdate"), 1);
  else
    EXPECT_EQ(count("t.fixedUpdate"), 0);
  if (c.objectSurvives) {
    EXPECT_EQ(f.probe.takesPartInFrame(), c.takesPart);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, TakesPartAfter,
    ::testing::Values(
        FlagCase{"unchanged", [](Scene&, Family&) {}, true, true},
        FlagCase{"disabled", [](Scene&, Family& f) { f.probe.setEnabled(false); }, false, true},
        FlagCase{"disabledThenEnabled",
                 [](Scene&, Family& f) {
                   f.probe.setEnabled(false);
                   f.probe.setEnabled(true);
                 },
                 true, true},
        FlagCase{"objectInactive", [](Scene&, Family& f) { f.target.setActive(false); }, false, true},
        FlagCase{"grandparentInactive", [](Scene&, Family& f) { f.grandparent.setActive(false); }, false, true},
        FlagCase{"grandparentInactiveAndBack",
                 [](Scene&, Family& f) {
                   f.grandparent.setActive(false);
                   f.grandparent.setActive(true);
                 },
                 true, true},
        FlagCase{"movedUnderInactiveRoot",
                 [](Scene&, Family& f) {
                   f.spare.setActive(false);
                   f.target.node().setParent(&f.spare.node());
                 },
                 false, true},
        FlagCase{"movedOutFromUnderInactiveParent",
                 [](Scene&, Family& f) {
                   f.parent.setActive(false);
                   f.target.node().setParent(nullptr);
                 },
                 true, true},
        FlagCase{"componentDestroyed", [](Scene& s, Family& f) { s.destroy(f.probe); }, false, false},
        FlagCase{"objectDestroyed", [](Scene& s, Family& f) { s.destroy(f.target); }, false, false},
        FlagCase{"grandparentDestroyed", [](Scene& s, Family& f) { s.destroy(f.grandparent); }, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TakesPartTest, ClonesTakePartOnceStartedAndOnlyWhileActive) {
  Family f = family();
  frames(1);
  SceneObject& copy = scene().instantiate(f.parent, {1, 0, 0}, {}, &f.spare.node());
  auto* copied = copy.getComponentInChildren<TraceProbe>();
  ASSERT_NE(copied, nullptr);
  EXPECT_FALSE(copied->takesPartInFrame());  // not started yet
  frames(1);
  EXPECT_TRUE(copied->takesPartInFrame());
  EXPECT_EQ(copied->updates, 1);

  // A clone made under an inactive object waits until it is activated.
  f.spare.setActive(false);
  SceneObject& hidden = scene().instantiate(f.parent, {2, 0, 0}, {}, &f.spare.node());
  auto* waiting = hidden.getComponentInChildren<TraceProbe>(true);
  ASSERT_NE(waiting, nullptr);
  frames(2);
  EXPECT_FALSE(waiting->takesPartInFrame());
  EXPECT_EQ(waiting->updates, 0);
  EXPECT_FALSE(copied->takesPartInFrame());
  f.spare.setActive(true);
  frames(1);
  EXPECT_TRUE(waiting->takesPartInFrame());
  EXPECT_EQ(waiting->updates, 1);
  EXPECT_EQ(copied->updates, 2);
}

}  // namespace
}  // namespace haul::coretest
