// Structure stamps: every change to which objects and components a subtree
// holds, in which order and which are active or enabled, raises the stamp of
// the changed object and of each object above it; poses, names and tags
// leave them alone, and so does everything outside the subtree.
#include "../support/engine_fixture.h"

namespace haul::coretest {
namespace {

// root
//   mid
//     leaf (a QuietProbe)
//     other
// elsewhere (another root)
class StructureStampTest : public EngineTest {
 public:
  using EngineTest::frames;
  using EngineTest::object;
  using EngineTest::scene;
  StructureStampTest() {
    root = &object("root");
    mid = &object("mid");
    mid->node().setParent(&root->node());
    leaf = &object("leaf");
    leaf->node().setParent(&mid->node());
    leaf->addComponent<QuietProbe>();
    other = &object("other");
    other->node().setParent(&mid->node());
    elsewhere = &object("elsewhere");
  }
  SceneObject *root, *mid, *leaf, *other, *elsewhere;
};

struct StampCase {
  const char* name;
  std::function<void(StructureStampTest&)> change;
  bool raisesRoot;       // root, mid and leaf rise together (leaf's chain)
  bool raisesElsewhere;  // the other root
};

class StampChanges : public StructureStampTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(StampChanges, RaiseTheChangedObjectsChainOnly) {
  const uint64_t rootBefore = root->structureStamp();
  const uint64_t elsewhereBefore = elsewhere->structureStamp();
  const uint64_t otherBefore = other->structureStamp();
  GetParam().change(*this);
  EXPECT_EQ(root->structureStamp() > rootBefore, GetParam().raisesRoot);
  EXPECT_EQ(elsewhere->structureStamp() > elsewhereBefore, GetParam().raisesElsewhere);
  // A sibling's subtree did not change unless it was itself touched.
  EXPECT_EQ(other->structureStamp(), otherBefore);
  if (GetParam().raisesRoot) {
    EXPECT_GE(root->structureStamp(), mid->structureStamp());  // the newest change is seen from the top
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StampChanges,
    ::testing::Values(
        StampCase{"Deactivated", [](StructureStampTest& f) { f.leaf->setActive(false); }, true, false},
        StampCase{"Reactivated",
                  [](StructureStampTest& f) {
                    f.leaf->setActive(false);
                    const uint64_t off = f.root->structureStamp();
                    f.leaf->setActive(true);
                    EXPECT_GT(f.root->structureStamp(), off);
                  },
                  true, false},
        StampCase{"ActiveAsItWas", [](StructureStampTest& f) { f.leaf->setActive(true); }, false, false},
        StampCase{"ComponentAdded", [](StructureStampTest& f) { f.leaf->addComponent<QuietProbe>(); }, true, false},
        StampCase{"ComponentDestroyed",
                  [](StructureStampTest& f) { f.scene().destroy(*f.leaf->getComponent<QuietProbe>()); }, true, false},
        StampCase{"ComponentDisabled",
                  [](StructureStampTest& f) { f.leaf->getComponent<QuietProbe>()->setEnabled(false); }, true, false},
        StampCase{"ComponentEnabledAsItWas",
                  [](StructureStampTest& f) { f.leaf->getComponent<QuietProbe>()->setEnabled(true); }, false, false},
        StampCase{"ObjectDestroyed", [](StructureStampTest& f) { f.scene().destroy(*f.leaf); }, true, false},
        StampCase{"DestroyedObjectRemoved",
                  [](StructureStampTest& f) {
                    f.scene().destroy(*f.leaf);
                    const uint64_t marked = f.root->structureStamp();
                    f.frames(1);
                    EXPECT_GT(f.root->structureStamp(), marked);  // it left its parent's children
                  },
                  true, false},
        StampCase{"ChildAdded", [](StructureStampTest& f) { f.object("new").node().setParent(&f.leaf->node()); }, true,
                  false},
        StampCase{"MovedToAnotherRoot", [](StructureStampTest& f) { f.leaf->node().setParent(&f.elsewhere->node()); },
                  true, true},
        StampCase{"MovedToTheSceneRoot", [](StructureStampTest& f) { f.leaf->node().setParent(nullptr); }, true, false},
        StampCase{"ParentAsItWas", [](StructureStampTest& f) { f.leaf->node().setParent(&f.mid->node()); }, false,
                  false},
        StampCase{"ClonedUnder",
                  [](StructureStampTest& f) { f.scene().instantiateUnder(*f.elsewhere, f.leaf->node()); }, true, false},
        StampCase{"ClonedAtTheRoot", [](StructureStampTest& f) { f.scene().instantiate(*f.leaf, {}, {}); }, false,
                  false},
        StampCase{"Moved",
                  [](StructureStampTest& f) {
                    f.leaf->node().setPosition({1, 2, 3});
                    f.leaf->node().setLocalScale({2, 2, 2});
                    f.mid->node().setLocalRotation(Quat::euler({0, 90, 0}));
                  },
                  false, false},
        StampCase{"RenamedAndRetagged",
                  [](StructureStampTest& f) {
                    f.leaf->setName("renamed");
                    f.leaf->setTag("Player");
                    f.leaf->setLayer(3);
                  },
                  false, false}),
    [](const auto& p) { return std::string(p.param.name); });

// In a clone every object's stamp is at least those of everything below it,
// so a list taken from any object of the clone covers its subtree.
TEST_F(StructureStampTest, EachObjectOfACloneIsNewerThanAnythingBelowIt) {
  SceneObject& copy = scene().instantiate(*root, {}, {});
  int checked = 0;
  std::function<uint64_t(SceneObject&)> newestBelow = [&](SceneObject& o) {
    uint64_t newest = 0;
    for (Node* ch : o.node().children()) newest = std::max(newest, newestBelow(ch->object()));
    EXPECT_GE(o.structureStamp(), newest) << o.name();
    ++checked;
    return std::max(newest, o.structureStamp());
  };
  newestBelow(copy);
  EXPECT_EQ(checked, 4);
}

}  // namespace
}  // namespace haul::coretest
