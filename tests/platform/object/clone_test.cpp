// Cloning (Scene::instantiate): copies of the hierarchy, its fields and its
// inner references; clones wake, templates never do.
#include "../support/engine_fixture.h"
#include "platform/scenefile/asset_library.h"

namespace haul::coretest {
namespace {

// Builds one small hierarchy plus an unrelated object, clones part of it and compares the copy
// with the original. References are checked by pointer, while wake-ups are checked through the
// shared trace and the probes' update counters. Each test calls build() first, with either the
// live scene or the template scene, because the fixture's pointers have no value before that.
// Several tests clear the trace after the setup, so that only callbacks from the later steps are
// compared.
class CloneTest : public EngineTest {
 protected:
  // root [FieldProbe] ── child [TraceProbe] ── grandchild
  // outside [TraceProbe]
  void build(Scene& s) {
    root = &s.createObject("root");
    root->setTag("Crate");
    root->setLayer(7);
    child = &s.createObject("child");
    child->node().setParent(&root->node());
    // Set after the parent, so the offset of 1 is relative to root.
    child->node().setLocalPosition({0, 1, 0});
    grandchild = &s.createObject("grandchild");
    grandchild->node().setParent(&child->node());
    // Switched off to show that a clone copies an object's own active flag.
    grandchild->setActive(false);
    childProbe = &child->addComponent<TraceProbe>();
    outside = &s.createObject("outside");
    outsideProbe = &outside->addComponent<TraceProbe>();
    fields = &root->addComponent<FieldProbe>();
    fields->count = 42;
    fields->words = "copied";
    fields->mood = Mood::Busy;
    fields->numbers = {4, 5};
    fields->target = child;
    fields->probe = childProbe;
    // One list mixes two objects inside the cloned hierarchy with one outside it, so both ways of
    // treating a reference are tested within a single field.
    fields->items = {child, outside, grandchild};
  }
  SceneObject *root, *child, *grandchild, *outside;
  TraceProbe *childProbe, *outsideProbe;
  FieldProbe* fields;
};

TEST_F(CloneTest, InnerReferencesPointToTheCopiesOuterOnesStay) {
  build(scene());
  SceneObject& copy = scene().instantiate(*root, {10, 0, 0}, Quat::euler({0, 90, 0}));
  ASSERT_EQ(copy.node().childCount(), 1);
  SceneObject& copyChild = copy.node().child(0)->object();
  ASSERT_EQ(copyChild.node().childCount(), 1);
  SceneObject& copyGrand = copyChild.node().child(0)->object();
  FieldProbe* f = copy.getComponent<FieldProbe>();
  ASSERT_NE(f, nullptr);
  // The copy must own a separate component; otherwise the field checks below would compare the
  // original with itself.
  ASSERT_NE(f, fields);

  EXPECT_EQ(f->target.get(), &copyChild);
  EXPECT_EQ(f->probe.get(), copyChild.getComponent<TraceProbe>());
  ASSERT_EQ(f->items.size(), 3u);
  EXPECT_EQ(f->items[0].get(), &copyChild);
  EXPECT_EQ(f->items[1].get(), outside);
  EXPECT_EQ(f->items[2].get(), &copyGrand);
  // The original keeps its own references.
  EXPECT_EQ(fields->target.get(), child);

  EXPECT_EQ(f->count, 42);
  EXPECT_EQ(f->words, "copied");
  EXPECT_EQ(f->mood, Mood::Busy);
  EXPECT_EQ(f->numbers, (std::vector<int>{4, 5}));
  EXPECT_EQ(copy.name(), "root");
  EXPECT_EQ(copy.tag(), "Crate");
  EXPECT_EQ(copy.layer(), 7);
  EXPECT_FALSE(copyGrand.activeSelf());
  EXPECT_EQ(scene().countWithTag("Crate"), 2);

  Vec3 p = copyChild.node().position();  // (0,1,0) under a root turned 90° at x = 10
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 1, 1e-5);
  EXPECT_NEAR(copy.node().eulerAngles().y, 90, 1e-3);
}

TEST_F(CloneTest, CloneWakesInCreationOrderAndStartsNextFrame) {
  build(scene());
  frames(1);
  trace().clear();
  scene().instantiate(*root, {}, {});
  // Only child carries a TraceProbe inside the cloned hierarchy, so these are the clone's
  // callbacks. They run within instantiate itself, whereas start waits for the next frame.
  EXPECT_EQ(trace(), (std::vector<std::string>{"child.awake", "child.onEnable"}));
  frames(1);
  EXPECT_EQ(traceOf("child.start").size(), 1u);
  // The original has updated once in each of the two frames; being cloned neither restarts nor
  // skips it.
  EXPECT_EQ(childProbe->updates, 2);
}

TEST_F(CloneTest, UnderAParentKeepsTheGivenWorldPlacement) {
  build(scene());
  SceneObject& holder = object("holder");
  holder.node().setPosition({0, 5, 0});
  holder.node().setLocalScale({2, 2, 2});
  // The position is given in world space. Under a holder at x = 0 with scale 2, world x = 3
  // becomes local x = 3 / 2 = 1.5.
  SceneObject& copy = scene().instantiate(*root, {3, 5, 0}, {}, &holder.node());
  EXPECT_EQ(copy.node().parent(), &holder.node());
  EXPECT_NEAR(copy.node().position().x, 3, 1e-5);
  EXPECT_NEAR(copy.node().localPosition().x, 1.5f, 1e-5);

  // instantiateUnder keeps the source's local placement instead: local y = 1 under the holder at y
  // = 5 with scale 2 gives world y = 5 + 2 * 1 = 7.
  SceneObject& local = scene().instantiateUnder(*child, holder.node());
  EXPECT_NEAR(local.node().localPosition().y, 1, 1e-5);
  EXPECT_NEAR(local.node().position().y, 7, 1e-5);
}

TEST_F(CloneTest, CloneUnderAnInactiveParentWaitsForActivation) {
  build(scene());
  SceneObject& holder = object("holder");
  holder.setActive(false);
  trace().clear();
  SceneObject& copy = scene().instantiate(*root, {}, {}, &holder.node());
  EXPECT_FALSE(copy.activeInHierarchy());
  EXPECT_TRUE(trace().empty());
  // Activating the parent delivers the wake-up that was held back, in the usual order of awake
  // before onEnable.
  holder.setActive(true);
  EXPECT_EQ(trace(), (std::vector<std::string>{"child.awake", "child.onEnable"}));
}

TEST_F(CloneTest, DisabledComponentsStayDisabledInTheCopy) {
  build(scene());
  childProbe->setEnabled(false);
  // Cleared after the original is disabled, so that its own callbacks do not mix with the clone's.
  trace().clear();
  SceneObject& copy = scene().instantiate(*root, {}, {});
  TraceProbe* p = copy.node().child(0)->object().getComponent<TraceProbe>();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->enabled());
  // awake depends on the object being active, not on the component being enabled, so it still
  // runs; only onEnable is left out.
  EXPECT_EQ(trace(), (std::vector<std::string>{"child.awake"}));
}

TEST_F(CloneTest, TemplatesNeverWakeButTheirClonesDo) {
  Scene& templates = engine->assets().templates();
  ASSERT_TRUE(templates.isTemplateScene());
  build(templates);
  frames(3);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(childProbe->updates, 0);
  // The template scene holds two TraceProbes at this point, yet the search does not report them.
  EXPECT_EQ(templates.findObjectOfType<TraceProbe>(), nullptr);

  SceneObject& copy = scene().instantiate(*root, {}, {});
  FieldProbe* f = copy.getComponent<FieldProbe>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(&f->target->scene(), &scene());  // points into the copy, not the template
  EXPECT_EQ(f->items[1].get(), outside);     // references out of the template stay
  frames(1);
  EXPECT_EQ(childProbe->updates, 0);
  // The single update comes from the clone in the live scene, as the template's own counter is
  // still 0.
  EXPECT_EQ(traceOf("child.update").size(), 1u);
  EXPECT_EQ(outsideProbe->updates, 0);
  templates.destroy(*root);
  templates.destroy(*outside);
  // destroy alone does not remove an object at once, so the pending removals are carried out here,
  // before the test ends.
  templates.flushDestroyed();
}

}  // namespace
}  // namespace haul::coretest
