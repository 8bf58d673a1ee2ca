// Lookups: the tag index, objects by name, components by type in the scene
// and in children.
#include "../support/engine_fixture.h"

namespace haul::coretest {
namespace {

using LookupTest = EngineTest;

// Checks the lookups a scene and its objects offer: by tag, by name and by component type. Each
// test builds a few objects, changes their activity, tag, parent or existence, and compares both
// which results come back and in which order. Most checks right after a destroy run no frame
// first, because a marked object or component must already be missing from the results. The
// children tests share a small fixture tree with one inactive branch.
std::vector<std::string> names(const std::vector<SceneObject*>& v) {
  std::vector<std::string> out;
  for (auto* o : v) out.push_back(o->name());
  return out;
}

TEST_F(LookupTest, TagIndexHoldsActiveLiveObjectsOnly) {
  SceneObject& a = object("a");
  SceneObject& b = object("b");
  SceneObject& c = object("c");
  SceneObject& d = object("d");
  for (SceneObject* o : {&a, &b, &c, &d}) o->setTag("Car01");
  SceneObject& parent = object("parent");
  // Being under a parent changes nothing yet, so the count is still 4; it matters once the parent
  // is switched off below.
  c.node().setParent(&parent.node());
  EXPECT_EQ(scene().countWithTag("Car01"), 4);

  b.setActive(false);       // inactive itself
  parent.setActive(false);  // inactive through its parent
  d.setTag("Car02");        // retagged
  EXPECT_EQ(names(scene().findWithTag("Car01")), (std::vector<std::string>{"a"}));
  EXPECT_EQ(names(scene().findWithTag("Car02")), (std::vector<std::string>{"d"}));
  EXPECT_EQ(scene().countWithTag("Car01"), 1);
  EXPECT_TRUE(scene().findWithTag("Nothing").empty());
  EXPECT_EQ(scene().countWithTag("Untagged"), 0);  // parent is inactive

  scene().destroy(a);
  EXPECT_EQ(scene().countWithTag("Car01"), 0);  // marked objects count as gone at once
  // The frame lets the marked object be removed before the others are reactivated, so the last
  // check also covers the index after a real removal.
  frames(1);
  parent.setActive(true);
  b.setActive(true);
  // The parent, and c with it, came back before b, yet b is listed first: results don't follow the
  // order of reactivation.
  EXPECT_EQ(names(scene().findWithTag("Car01")), (std::vector<std::string>{"b", "c"}));
}

TEST_F(LookupTest, RetaggingFromAnyPlaceKeepsTheOthersInOrder) {
  std::vector<SceneObject*> made;
  for (const char* n : {"a", "b", "c", "d", "e"}) made.push_back(&object(n));
  for (SceneObject* o : made) o->setTag("Car01");
  // The Car01 list goes from a b c d e to a b d e, then a b d, then b d, while Car02 collects c,
  // e, a in the order of retagging.
  made[2]->setTag("Car02");  // from the middle
  made[4]->setTag("Car02");  // from the back
  made[0]->setTag("Car02");  // from the front
  EXPECT_EQ(names(scene().findWithTag("Car01")), (std::vector<std::string>{"b", "d"}));
  EXPECT_EQ(names(scene().findWithTag("Car02")), (std::vector<std::string>{"c", "e", "a"}));
  // A returning object joins at the end and doesn't regain its old place between b and d.
  made[2]->setTag("Car01");
  EXPECT_EQ(names(scene().findWithTag("Car01")), (std::vector<std::string>{"b", "d", "c"}));
  EXPECT_EQ(names(scene().findWithTag("Car02")), (std::vector<std::string>{"e", "a"}));
}

TEST_F(LookupTest, TagIndexFollowsClonesAndTheirDestruction) {
  SceneObject& t = object("template");
  t.setTag("Coin");
  // Clones take the tag along: five of them plus the template give 6.
  for (int i = 0; i < 5; ++i) scene().instantiate(t, {}, {});
  EXPECT_EQ(scene().countWithTag("Coin"), 6);
  scene().destroy(t);
  frames(1);
  EXPECT_EQ(scene().countWithTag("Coin"), 5);
}

TEST_F(LookupTest, FindByNameSkipsInactiveAndDestroyed) {
  SceneObject& first = object("ScoreText");
  SceneObject& second = object("ScoreText");
  EXPECT_EQ(scene().findByName("ScoreText"), &first);
  first.setActive(false);
  EXPECT_EQ(scene().findByName("ScoreText"), &second);
  // Now one namesake is inactive and the other marked for destruction, so neither may be found.
  scene().destroy(second);
  EXPECT_EQ(scene().findByName("ScoreText"), nullptr);
  EXPECT_EQ(scene().findByName("nobody"), nullptr);
}

TEST_F(LookupTest, FindObjectOfTypeIsFirstActiveInCreationOrder) {
  SceneObject& a = object("a");
  FieldProbe& fa = a.addComponent<FieldProbe>();
  SceneObject& b = object("b");
  FieldProbe& fb = b.addComponent<FieldProbe>();
  // A different component type: the FieldProbe searches must pass it over, but it is the third
  // match for Component.
  object("c").addComponent<TraceProbe>();
  EXPECT_EQ(scene().findObjectOfType<FieldProbe>(), &fa);
  EXPECT_EQ(scene().findObjectsOfType<FieldProbe>(), (std::vector<FieldProbe*>{&fa, &fb}));
  EXPECT_EQ(scene().findObjectsOfType<Component>().size(), 3u);  // base classes match
  a.setActive(false);
  EXPECT_EQ(scene().findObjectOfType<FieldProbe>(), &fb);
  // Only the component is destroyed; b itself stays active. With a inactive, no FieldProbe is left
  // to find.
  scene().destroy(fb);
  EXPECT_EQ(scene().findObjectOfType<FieldProbe>(), nullptr);
  EXPECT_EQ(scene().findObjectOfType<QuietProbe>(), nullptr);
}

// root
// ├── x (inactive) ── xa [FieldProbe]
// ├── y ── ya [FieldProbe] ── yaa [FieldProbe]
// └── z [FieldProbe]
class ChildrenTest : public LookupTest {
 protected:
  // The order of the add calls gives root its child order x, y, z, which the expected lists rely
  // on. Only x is switched off, so xa is inactive merely through its parent.
  void SetUp() override {
    root = &object("root");
    auto add = [&](const char* name, SceneObject* parent, bool probe) {
      SceneObject& o = object(name);
      o.node().setParent(&parent->node());
      if (probe) o.addComponent<FieldProbe>();
      return &o;
    };
    x = add("x", root, false);
    xa = add("xa", x, true);
    y = add("y", root, false);
    ya = add("ya", y, true);
    yaa = add("yaa", ya, true);
    z = add("z", root, true);
    x->setActive(false);
  }
  // Turns a missing result into "none", so a failed lookup shows up as a text mismatch instead of
  // a null dereference.
  static std::string ownerOf(FieldProbe* p) { return p ? p->object().name() : "none"; }
  SceneObject *root, *x, *xa, *y, *ya, *yaa, *z;
};

TEST_F(ChildrenTest, SelfFirstThenDescendantsInChildOrderSkippingInactive) {
  // The x branch is skipped and y has no probe, so the search reaches ya; passing true also looks
  // into inactive branches and meets xa first.
  EXPECT_EQ(ownerOf(root->getComponentInChildren<FieldProbe>()), "ya");
  EXPECT_EQ(ownerOf(root->getComponentInChildren<FieldProbe>(true)), "xa");
  EXPECT_EQ(ownerOf(ya->getComponentInChildren<FieldProbe>()), "ya");  // self first
  // The starting object gets no exception: x is inactive, so nothing below it counts.
  EXPECT_EQ(ownerOf(x->getComponentInChildren<FieldProbe>()), "none");
  EXPECT_EQ(ownerOf(x->getComponentInChildren<FieldProbe>(true)), "xa");

  std::vector<std::string> all;
  for (FieldProbe* p : root->getComponentsInChildren<FieldProbe>()) all.push_back(ownerOf(p));
  EXPECT_EQ(all, (std::vector<std::string>{"ya", "yaa", "z"}));
  all.clear();
  for (FieldProbe* p : root->getComponentsInChildren<FieldProbe>(true)) all.push_back(ownerOf(p));
  // Depth first: yaa comes before z although z sits nearer the root.
  EXPECT_EQ(all, (std::vector<std::string>{"xa", "ya", "yaa", "z"}));

  // Losing its probe doesn't stop ya from being walked through, so yaa below it is found next.
  scene().destroy(*ya->getComponent<FieldProbe>());
  EXPECT_EQ(ownerOf(root->getComponentInChildren<FieldProbe>()), "yaa");
}

TEST_F(ChildrenTest, ReparentingMovesActivityAndKeepsWorldPlacement) {
  // Gives x an offset that z lacks, so keeping xa's local position instead of its world one would
  // miss x = 5.
  x->node().setLocalPosition({1, 0, 0});
  xa->node().setPosition({5, 0, 0});
  EXPECT_FALSE(xa->activeInHierarchy());
  xa->node().setParent(&z->node());  // keeps the world placement
  EXPECT_TRUE(xa->activeInHierarchy());
  EXPECT_FLOAT_EQ(xa->node().position().x, 5);
  // z's own probe comes first, which puts the newly attached xa last.
  EXPECT_EQ(ownerOf(z->getComponentsInChildren<FieldProbe>().back()), "xa");
  // No cycles: a node never becomes its own descendant.
  root->node().setParent(&yaa->node());
  EXPECT_EQ(root->node().parent(), nullptr);
}

}  // namespace
}  // namespace haul::coretest
