// Component callbacks: awake, enable, start, the per-frame passes, disable
// and destroy, and what changes to the call lists during a pass do.
#include "../support/engine_fixture.h"

namespace haul::coretest {
namespace {

using Trace = std::vector<std::string>;

// The probes write "label.callback" entries to one shared trace. Tests clear it to drop what the
// setup wrote and mostly compare the rest as a whole, so an extra call fails as surely as a
// missing one.
class LifecycleTest : public EngineTest {
 protected:
  // Frames of 0.02 s: exactly one physics step each.
  void stepFrames(int n) {
    for (int i = 0; i < n; ++i) {
      engine->frame(0.02f);
      // The mark follows the whole frame, end-of-frame destruction included, so onDestroy entries
      // stand before their frame's bar.
      mark("|");
    }
  }
  // The entries of these labels, with the frame separators.
  static Trace of(std::initializer_list<std::string> labels) {
    Trace out;
    for (auto& e : trace()) {
      if (e == "|") {
        out.push_back(e);
        continue;
      }
      // The dot belongs to the prefix: label "a" takes "a.start" but not "alpha.start".
      for (auto& l : labels)
        if (e.rfind(l + ".", 0) == 0) out.push_back(e);
    }
    return out;
  }
};

TEST_F(LifecycleTest, LiveCreationWakesAtOnceAndStartsBeforeTheFirstUpdate) {
  probe("a");
  EXPECT_EQ(trace(), (Trace{"a.awake", "a.onEnable"}));
  trace().clear();
  // 1/60 s is about 0.0167, short of the 0.02 of a step; the second frame brings the sum to
  // 0.0333, enough for one step but not two. The start therefore cannot wait for a step.
  engine->frame(1.0f / 60);  // no physics step due yet
  mark("|");
  engine->frame(1.0f / 60);  // one step due
  mark("|");
  EXPECT_EQ(trace(),
            (Trace{"a.start", "a.update", "a.lateUpdate", "|", "a.fixedUpdate", "a.update", "a.lateUpdate", "|"}));
}

TEST_F(LifecycleTest, StartRunsBeforeTheFirstPhysicsStep) {
  probe("a");
  trace().clear();
  stepFrames(1);
  EXPECT_EQ(trace(), (Trace{"a.start", "a.fixedUpdate", "a.update", "a.lateUpdate", "|"}));
}

TEST_F(LifecycleTest, PassesRunInCreationOrder) {
  // The names are out of alphabetical order, so sorting by name would show. One pass goes through
  // all three before the next begins.
  probe("zed");
  probe("alpha");
  probe("mid");
  trace().clear();
  stepFrames(2);
  EXPECT_EQ(of({"zed", "alpha", "mid"}), (Trace{"zed.start",
                                                "alpha.start",
                                                "mid.start",
                                                "zed.fixedUpdate",
                                                "alpha.fixedUpdate",
                                                "mid.fixedUpdate",
                                                "zed.update",
                                                "alpha.update",
                                                "mid.update",
                                                "zed.lateUpdate",
                                                "alpha.lateUpdate",
                                                "mid.lateUpdate",
                                                "|",
                                                "zed.fixedUpdate",
                                                "alpha.fixedUpdate",
                                                "mid.fixedUpdate",
                                                "zed.update",
                                                "alpha.update",
                                                "mid.update",
                                                "zed.lateUpdate",
                                                "alpha.lateUpdate",
                                                "mid.lateUpdate",
                                                "|"}));
}

struct AddCase {
  const char* pass;
  Trace newcomer;  // the new component's entries over two frames
};

class AddDuringPass : public LifecycleTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddDuringPass, NewComponentRunsFromTheNextPass) {
  const AddCase& c = GetParam();
  TraceProbe& a = probe("a");
  bool added = false;
  auto add = [&](TraceProbe&) {
    // An update or step hook runs again in the second frame; a second "n" would mix its entries
    // with the first one's.
    if (added) return;
    added = true;
    object("n").addComponent<TraceProbe>();
  };
  std::string pass = c.pass;
  if (pass == "fixedUpdate") a.onFixedHook = add;
  if (pass == "update") a.onUpdateHook = add;
  if (pass == "lateUpdate") a.onLateHook = add;
  if (pass == "start") a.onStartHook = add;
  stepFrames(2);
  EXPECT_EQ(of({"n"}), c.newcomer) << "added in " << c.pass;
}

// Each list covers two frames. The newcomer starts in the frame it was made in if the updates are
// still to come, else at the opening of the next one. Although start precedes the physics step, a
// component made there misses that step as well.
INSTANTIATE_TEST_SUITE_P(
    Passes, AddDuringPass,
    ::testing::Values(
        // Made in the physics step: starts and updates in the same frame, no step of its own.
        AddCase{"fixedUpdate",
                {"n.awake", "n.onEnable", "n.start", "n.update", "n.lateUpdate", "|", "n.fixedUpdate", "n.update",
                 "n.lateUpdate", "|"}},
        // Made in start (step 2 of the first frame): started before updates.
        AddCase{"start",
                {"n.awake", "n.onEnable", "n.start", "n.update", "n.lateUpdate", "|", "n.fixedUpdate", "n.update",
                 "n.lateUpdate", "|"}},
        // Made in the update pass: no update and no late update in this frame.
        AddCase{"update", {"n.awake", "n.onEnable", "|", "n.start", "n.fixedUpdate", "n.update", "n.lateUpdate", "|"}},
        AddCase{"lateUpdate",
                {"n.awake", "n.onEnable", "|", "n.start", "n.fixedUpdate", "n.update", "n.lateUpdate", "|"}}),
    [](const auto& p) { return std::string(p.param.pass); });

TEST_F(LifecycleTest, DestroyedOrDisabledDuringAPassAreSkipped) {
  TraceProbe& a = probe("a");
  TraceProbe& b = probe("b");
  TraceProbe& c = probe("c");
  TraceProbe& d = probe("d");
  stepFrames(1);
  trace().clear();
  // a comes first in creation order, so b, c and d are still waiting for their update when the
  // hook reaches them.
  a.onUpdateHook = [&](TraceProbe&) {
    scene().destroy(b.object());  // a whole object
    scene().destroy(c);           // one component
    d.setEnabled(false);
    a.onUpdateHook = nullptr;
  };
  stepFrames(2);
  // Disabling answers at once, in the middle of the update pass, while the callbacks of the
  // destroyed wait for the end of the frame. The four fixedUpdate entries are there because the
  // physics step came before the hook.
  EXPECT_EQ(trace(), (Trace{"a.fixedUpdate", "b.fixedUpdate", "c.fixedUpdate", "d.fixedUpdate", "a.update",
                            "d.onDisable", "a.lateUpdate", "b.onDisable", "b.onDestroy", "c.onDisable", "c.onDestroy",
                            "|", "a.fixedUpdate", "a.update", "a.lateUpdate", "|"}));
  EXPECT_EQ(scene().objects().size(), 3u);
}

TEST_F(LifecycleTest, DestroyingItselfSkipsItsOwnLaterPasses) {
  TraceProbe& a = probe("a");
  stepFrames(1);
  trace().clear();
  // Being marked in the physics step is enough to miss update and lateUpdate of the same frame;
  // onDisable and onDestroy come at its end.
  a.onFixedHook = [&](TraceProbe& self) { self.scene().destroy(self.object()); };
  stepFrames(1);
  EXPECT_EQ(trace(), (Trace{"a.fixedUpdate", "a.onDisable", "a.onDestroy", "|"}));
}

TEST_F(LifecycleTest, InactiveObjectsGetNoCallbacksUntilActiveAgain) {
  SceneObject& parent = object("p");
  TraceProbe& pp = parent.addComponent<TraceProbe>();
  SceneObject& child = object("c");
  child.node().setParent(&parent.node());
  TraceProbe& cp = child.addComponent<TraceProbe>();
  stepFrames(1);
  trace().clear();

  // Deactivation reaches the child through the node tree, parent first, and leaves the child's own
  // flag alone, which is why activating the parent alone brings both back.
  parent.setActive(false);
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  stepFrames(3);
  parent.setActive(true);
  stepFrames(1);
  EXPECT_EQ(trace(), (Trace{"p.onDisable", "c.onDisable", "|", "|", "|", "p.onEnable", "c.onEnable", "p.fixedUpdate",
                            "c.fixedUpdate", "p.update", "c.update", "p.lateUpdate", "c.lateUpdate", "|"}));
  // One update before the pause and one after; the three frames between add none.
  EXPECT_EQ(pp.updates, 2);
  EXPECT_EQ(cp.fixedUpdates, 2);
}

TEST_F(LifecycleTest, ObjectsInactiveAtLoadWakeWhenFirstActivated) {
  Scene& s = scene();
  // While waking is deferred, addComponent calls nothing on the probe, so the active and enabled
  // flags can be set before its awake.
  s.setDeferWake(true);  // as while a file is loaded
  SceneObject& on = s.createObject("on");
  on.addComponent<TraceProbe>();
  SceneObject& off = s.createObject("off");
  off.addComponent<TraceProbe>();
  off.setActive(false);
  SceneObject& under = s.createObject("under");
  under.node().setParent(&off.node());
  under.addComponent<TraceProbe>();
  TraceProbe& disabled = s.createObject("dis").addComponent<TraceProbe>();
  disabled.setEnabled(false);
  EXPECT_TRUE(trace().empty());

  s.wakeAll();
  // Awake depends on the object being active in the hierarchy, onEnable also on the component's
  // own flag: dis wakes without enabling, and under sleeps on because its parent off is inactive.
  EXPECT_EQ(trace(), (Trace{"on.awake", "on.onEnable", "dis.awake"}));
  stepFrames(2);
  trace().clear();

  off.setActive(true);
  // Waking happens inside setActive(), parent before child, and does not wait for a frame; start
  // does.
  EXPECT_EQ(trace(), (Trace{"off.awake", "off.onEnable", "under.awake", "under.onEnable"}));
  disabled.setEnabled(true);
  trace().clear();
  stepFrames(1);
  EXPECT_EQ(
      of({"off", "under", "dis"}),
      (Trace{"off.start", "under.start", "dis.start", "off.fixedUpdate", "under.fixedUpdate", "dis.fixedUpdate",
             "off.update", "under.update", "dis.update", "off.lateUpdate", "under.lateUpdate", "dis.lateUpdate", "|"}));
}

TEST_F(LifecycleTest, ReEnablingDoesNotStartAgain) {
  TraceProbe& a = probe("a");
  stepFrames(1);
  a.setEnabled(false);
  a.setEnabled(true);
  a.object().setActive(false);
  a.object().setActive(true);
  // The toggles left onDisable and onEnable entries in the trace; clearing them leaves just the
  // question whether start comes back.
  trace().clear();
  stepFrames(1);
  EXPECT_EQ(trace(), (Trace{"a.fixedUpdate", "a.update", "a.lateUpdate", "|"}));
}

TEST_F(LifecycleTest, DisabledBeforeItsFirstFrameStartsWhenEnabled) {
  TraceProbe& a = probe("a");
  a.setEnabled(false);
  stepFrames(2);
  // A live probe wakes and enables before setEnabled(false) can be called, hence the pair. Start
  // is then held over, not used up, through both frames.
  EXPECT_EQ(of({"a"}), (Trace{"a.awake", "a.onEnable", "a.onDisable", "|", "|"}));
  trace().clear();
  a.setEnabled(true);
  stepFrames(1);
  EXPECT_EQ(trace(), (Trace{"a.onEnable", "a.start", "a.fixedUpdate", "a.update", "a.lateUpdate", "|"}));
}

TEST_F(LifecycleTest, ANewcomerThatDestroysItselfInAwakeNeverEnables) {
  probe("first");
  TraceProbe* second = nullptr;
  SceneObject& o = object("second");
  // Hooks are set before awake only through a deferred wake.
  scene().setDeferWake(true);
  second = &o.addComponent<TraceProbe>();
  // The mark is set before the enable that would follow awake: there is no onEnable and so no
  // onDisable to match it, but onDestroy still runs because awake did.
  second->onAwakeHook = [](TraceProbe& self) { self.scene().destroy(self.object()); };
  scene().wakeAll();
  stepFrames(1);
  EXPECT_EQ(of({"second"}), (Trace{"second.awake", "second.onDestroy", "|"}));
}

struct DestroyCase {
  const char* name;
  // Runs between frames on a probe that has started. It may replace the scene, so the test reads
  // the trace afterwards and does not touch the probe again.
  std::function<void(Engine&, Scene&, TraceProbe&)> act;
};

class DestroyOnce : public LifecycleTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyOnce, OnDestroyRunsExactlyOnce) {
  TraceProbe& a = probe("a");
  stepFrames(1);
  GetParam().act(*engine, scene(), a);
  stepFrames(2);
  // Ends the scene for the case that did nothing itself, and gives the others one more chance to
  // call onDestroy a second time.
  newScene("next", 1);
  EXPECT_EQ(traceOf("a.onDestroy").size(), 1u);
  // In the deactivated case onDisable has already run inside setActive(false), and the destroy
  // must not repeat it.
  EXPECT_EQ(traceOf("a.onDisable").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, DestroyOnce,
                         ::testing::Values(DestroyCase{"ObjectTwice",
                                                       [](Engine&, Scene& s, TraceProbe& p) {
                                                         s.destroy(p.object());
                                                         s.destroy(p.object());
                                                       }},
                                           DestroyCase{"ComponentThenObject",
                                                       [](Engine&, Scene& s, TraceProbe& p) {
                                                         // The component is marked by itself first and then
                                                         // again along with its object, yet must be taken
                                                         // down once.
                                                         s.destroy(p);
                                                         s.destroy(p.object());
                                                       }},
                                           DestroyCase{"ParentAndChild",
                                                       [](Engine&, Scene& s, TraceProbe& p) {
                                                         SceneObject& parent = s.createObject("parent");
                                                         p.object().node().setParent(&parent.node());
                                                         s.destroy(p.object());
                                                         s.destroy(parent);
                                                       }},
                                           DestroyCase{"DeactivatedThenDestroyed",
                                                       [](Engine&, Scene& s, TraceProbe& p) {
                                                         p.object().setActive(false);
                                                         s.destroy(p.object());
                                                       }},
                                           DestroyCase{"FromItsOwnOnDestroy",
                                                       [](Engine&, Scene& s, TraceProbe& p) {
                                                         // Asks for the object from within the flush, while
                                                         // its component is being destroyed; the object's
                                                         // turn must not call the component again.
                                                         p.onDestroyHook = [](TraceProbe& self) {
                                                           self.scene().destroy(self.object());
                                                         };
                                                         s.destroy(p);
                                                       }},
                                           DestroyCase{"WithTheScene", [](Engine&, Scene&, TraceProbe&) {}},
                                           DestroyCase{"MarkedWhenTheSceneGoes",
                                                       [](Engine& e, Scene& s, TraceProbe& p) {
                                                         // No frame runs between the mark and the end of the
                                                         // scene, so the callbacks have to come from taking
                                                         // the scene down.
                                                         s.destroy(p.object());
                                                         e.setActiveScene(std::make_unique<Scene>(e, "other", 2));
                                                       }}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LifecycleTest, ComponentsThatNeverWokeGetNoOnDestroy) {
  SceneObject& o = object("sleeper");
  // Inactive before the component is added, so wakeAll() passes it over. onDestroy pairs with
  // awake: without the one there is not the other.
  o.setActive(false);
  scene().setDeferWake(true);
  o.addComponent<TraceProbe>();
  scene().wakeAll();
  scene().destroy(o);
  stepFrames(1);
  EXPECT_TRUE(of({"sleeper"}) == (Trace{"|"}));
}

TEST_F(LifecycleTest, DestroyFromOnDestroyIsFlushedInTheSameFrame) {
  TraceProbe& a = probe("a");
  TraceProbe& b = probe("b");
  Handle<SceneObject> hb = &b.object();
  // b is marked once the flush has begun, after it ran all its passes. The flush has to take up
  // what is marked while it works, or b would live into the next frame.
  a.onDestroyHook = [&](TraceProbe&) { scene().destroy(b.object()); };
  scene().destroy(a.object());
  stepFrames(1);
  EXPECT_FALSE(hb);
  EXPECT_EQ(of({"b"}), (Trace{"b.awake", "b.onEnable", "b.start", "b.fixedUpdate", "b.update", "b.lateUpdate",
                              "b.onDisable", "b.onDestroy", "|"}));
}

}  // namespace
}  // namespace haul::coretest
