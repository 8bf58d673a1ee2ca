// Weak handles: empty after destruction at the end of the frame, after slot
// reuse, and across scenes.
#include "platform/object/handle.h"

#include "../support/engine_fixture.h"

namespace haul::coretest {
namespace {

using HandleTest = EngineTest;

TEST_F(HandleTest, ObjectAndComponentHandlesStayUntilTheEndOfTheFrame) {
  SceneObject& a = object("a");
  TraceProbe& p = a.addComponent<TraceProbe>();
  Handle<SceneObject> ha = &a;
  Handle<TraceProbe> hp = &p;
  Handle<Component> hc = hp;  // converting copy keeps the same target
  frames(1);

  // Destroyed during a frame: still reachable, marked, until the frame ends.
  p.onUpdateHook = [&](TraceProbe&) {
    scene().destroy(a);
    // destroy() only marks: the object, and its component with it, stay reachable for code that
    // runs later in the frame.
    EXPECT_EQ(ha.get(), &a);
    EXPECT_TRUE(hp);
    EXPECT_TRUE(a.isPendingDestroy());
    EXPECT_TRUE(p.isPendingDestroy());
  };
  frames(1);
  EXPECT_FALSE(ha);
  EXPECT_FALSE(hp);
  EXPECT_FALSE(hc);
  EXPECT_EQ(ha, nullptr);
  EXPECT_TRUE(ha.isAssigned());  // set once, now gone
  EXPECT_EQ(scene().objects().size(), 0u);
}

TEST_F(HandleTest, SingleComponentDestroyLeavesTheObject) {
  SceneObject& a = object("a");
  TraceProbe& p = a.addComponent<TraceProbe>();
  FieldProbe& f = a.addComponent<FieldProbe>();
  Handle<TraceProbe> hp = &p;
  Handle<FieldProbe> hf = &f;
  scene().destroy(p);
  EXPECT_EQ(a.getComponent<TraceProbe>(), nullptr);  // lookups skip it at once
  frames(1);
  EXPECT_FALSE(hp);
  EXPECT_EQ(hf.get(), &f);
  EXPECT_EQ(a.components().size(), 1u);
}

TEST_F(HandleTest, ReusedSlotNeverAnswersForTheOldObject) {
  SceneObject& a = object("a");
  Handle<SceneObject> old = &a;
  const uint32_t slot = a.handleSlot();
  scene().destroy(a);
  frames(1);

  SceneObject& b = object("b");
  // Without reuse the checks below would prove nothing, so the test stops here. With it, old and b
  // share a slot number, and a handle must compare more than the slot to tell them apart.
  ASSERT_EQ(b.handleSlot(), slot) << "the test needs the slot to be reused";
  EXPECT_FALSE(old);
  EXPECT_NE(old.get(), &b);
  EXPECT_FALSE(old == Handle<SceneObject>(&b));
  EXPECT_EQ(Handle<SceneObject>(&b).get(), &b);
}

TEST_F(HandleTest, HandleFromAnEarlierSceneNeverAliases) {
  std::vector<Handle<SceneObject>> before;
  std::vector<Handle<TraceProbe>> probes;
  for (int i = 0; i < 20; ++i) {
    TraceProbe& p = probe("o" + std::to_string(i));
    before.push_back(&p.object());
    probes.push_back(&p);
  }
  newScene("second", 1);
  // The new scene reuses every freed slot.
  std::vector<SceneObject*> now;
  // Twenty objects with a probe each freed 40 entries; forty new pairs ask for 80, enough to take
  // them all again.
  for (int i = 0; i < 40; ++i) now.push_back(&probe("n" + std::to_string(i)).object());
  for (auto& h : before) {
    EXPECT_FALSE(h);
    for (SceneObject* o : now) EXPECT_NE(h.get(), o);
  }
  for (auto& h : probes) EXPECT_FALSE(h);
}

TEST_F(HandleTest, EmptyAndNullHandles) {
  Handle<SceneObject> none;
  Handle<SceneObject> null = nullptr;
  EXPECT_FALSE(none);
  EXPECT_FALSE(none.isAssigned());
  EXPECT_EQ(none, null);
  EXPECT_EQ(none.get(), nullptr);
  Handle<SceneObject> h = &object("x");
  EXPECT_TRUE(h.isAssigned());
  // reset() also forgets that the handle was ever set, unlike the end of its target, which leaves
  // isAssigned() true.
  h.reset();
  EXPECT_FALSE(h.isAssigned());
}

TEST_F(HandleTest, EveryObjectLeavesTheTableWithItsScene) {
  const size_t base = Object::liveCount();
  for (int i = 0; i < 10; ++i) {
    SceneObject& o = object("o");
    o.addComponent<TraceProbe>();
    o.addComponent<FieldProbe>();
  }
  // Objects and components count alike: 10 objects with 2 components each make 10 * 3 = 30.
  // Comparing with base leaves out whatever was alive before.
  EXPECT_EQ(Object::liveCount(), base + 30);
  newScene();
  // The old scene has to take its objects and their components along; a single one left behind
  // would keep the count above base.
  EXPECT_EQ(Object::liveCount(), base);
}

}  // namespace
}  // namespace haul::coretest
