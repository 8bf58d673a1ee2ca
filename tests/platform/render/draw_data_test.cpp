// The frame's drawing data: every enabled renderer once, at its node's world
// placement (parents shared by several renderers included) also after its
// node, a parent or its own size changed since the last frame, the world
// labels, and canvases found without searching the scene, in sort order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/register_platform.h"
#include "platform/render/draw_registry.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/store.h"
#include "platform/tween/tween_service.h"
#include "platform/ui/ui_components.h"

namespace haul {
namespace {

class DrawDataTest : public ::testing::Test {
 protected:
  DrawDataTest() {
    registerPlatformComponents();
    engine.setActiveScene(std::make_unique<Scene>(engine, "draw", 0));
  }
  Scene& scene() { return *engine.activeScene(); }
  SceneObject& make(const std::string& name, Vec3 at, SceneObject* parent = nullptr) {
    SceneObject& o = scene().createObject(name);
    if (parent) o.node().setParent(&parent->node(), false);
    o.node().setLocalPosition(at);
    return o;
  }
  Store store;
  Engine engine{EngineConfig{}, store};
};

TEST_F(DrawDataTest, RenderersSitWhereTheirNodesAreUnderSharedAndMixedParents) {
  // Two parents, each with children whose renderers are added in turns, so
  // that renderers of one parent are not all next to each other; turned and
  // unevenly scaled parents, a grandchild and a root renderer.
  SceneObject& truck = make("truck", {1, 2, 3});
  truck.node().setLocalRotation(Quat::euler({0, 30, 0}));
  SceneObject& stack = make("stack", {0, 1, -1}, &truck);
  stack.node().setLocalScale({0.25f, 0.5f, 2});
  stack.node().setLocalRotation(Quat::euler({10, 0, 5}));
  SceneObject& other = make("other", {-4, 0, 0});
  other.node().setLocalScale({2, 2, 2});
  std::vector<MeshRenderer*> all;
  for (int i = 0; i < 4; ++i) {
    SceneObject& onStack = make("box" + std::to_string(i), {1.5f * static_cast<float>(i), 0, 0}, &stack);
    onStack.node().setLocalRotation(Quat::euler({0, 15.0f * static_cast<float>(i), 0}));
    auto& m = onStack.addComponent<MeshRenderer>();
    m.setSize({1.4f, 1.4f, 1.4f});
    m.setCentre({0, 0.5f, 0});
    all.push_back(&m);
    all.push_back(
        &make("side" + std::to_string(i), {0, static_cast<float>(i), 1}, &other).addComponent<MeshRenderer>());
  }
  all.push_back(&make("lid", {0, 1, 0}, &stack.node().child(0)->object()).addComponent<MeshRenderer>());
  all.push_back(&make("sign", {5, 5, 5}).addComponent<MeshRenderer>());
  SceneObject& hidden = make("hidden", {0, 0, 0}, &stack);
  hidden.addComponent<MeshRenderer>();
  hidden.setActive(false);

  engine.frame(1.0f / 60);
  const RenderList& list = engine.renderList();
  ASSERT_EQ(list.items.size(), all.size());
  // The list's order is not meaningful: match each renderer by its matrix.
  for (MeshRenderer* m : all) {
    SCOPED_TRACE(m->object().name());
    const Mat4 want = m->worldMatrix();
    int found = 0;
    for (const RenderItem& item : list.items) {
      bool same = true;
      for (int k = 0; k < 16; ++k) same = same && item.world.m[k] == want.m[k];
      found += same;
    }
    EXPECT_EQ(found, 1);
  }
}

// Renderers keep their world matrix between frames; each change below must
// reach the next frame's list. Every renderer has its own colour, so its item
// is found by colour and compared with a matrix computed afresh.
TEST_F(DrawDataTest, RenderersFollowEveryChangeOfTheirNodesParentsAndSize) {
  SceneObject& truck = make("truck", {1, 0, 3});
  SceneObject& stack = make("stack", {0, 1, -1}, &truck);
  SceneObject& other = make("other", {-4, 0, 0});
  std::vector<SceneObject*> boxes;
  for (int i = 0; i < 3; ++i) boxes.push_back(&make("box" + std::to_string(i), {0, static_cast<float>(i), 0}, &stack));
  SceneObject& lid = make("lid", {0, 1, 0}, boxes[2]);
  SceneObject& sign = make("sign", {5, 5, 5});
  std::vector<SceneObject*> drawn = {boxes[0], boxes[1], boxes[2], &lid, &sign};
  auto colourOf = [](size_t i) { return Color{0.01f * static_cast<float>(i + 1), 0.5f, 0.25f, 1}; };
  for (size_t i = 0; i < drawn.size(); ++i) drawn[i]->addComponent<MeshRenderer>().setColor(colourOf(i));
  MeshRenderer& box0 = *boxes[0]->getComponent<MeshRenderer>();

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"nothing changed", [] {}},
      {"the root moves",
       [&] {
         truck.node().setLocalPosition({2, 0, 9});
       }},
      {"the root turns",
       [&] {
         truck.node().setLocalRotation(Quat::euler({0, 40, 0}));
       }},
      {"a parent turns in world space",
       [&] {
         stack.node().setRotation(Quat::euler({10, 0, 5}));
       }},
      {"a parent is scaled",
       [&] {
         stack.node().setLocalScale({0.5f, 2, 1});
       }},
      {"a grandparent's euler angles",
       [&] {
         boxes[2]->node().setLocalEulerAngles({0, 0, 30});
       }},
      {"a node moves in world space",
       [&] {
         boxes[1]->node().setPosition({3, 3, 3});
       }},
      {"a root moves in world space",
       [&] {
         sign.node().setPosition({6, 5, 5});
       }},
      {"the renderer's size",
       [&] {
         box0.setSize({2, 1, 1});
       }},
      {"the renderer's centre",
       [&] {
         box0.setCentre({0, 0.5f, 0});
       }},
      {"the renderer's colour (found by its new colour)", [&] { box0.setColor(colourOf(drawn.size() + 10)); }},
      {"the renderer's mesh", [&] { box0.setMesh(MeshKind::Sphere); }},
      {"the same colour written again, then the parent moves",
       [&] {
         box0.setColor(box0.color());
         stack.node().setLocalPosition({0, 2, -1});
       }},
      {"re-parented, local values kept", [&] { boxes[0]->node().setParent(&other.node(), false); }},
      {"re-parented, world kept", [&] { lid.node().setParent(&truck.node(), true); }},
      {"back to the root", [&] { boxes[1]->node().setParent(nullptr, false); }},
      {"under a root that then moves",
       [&] {
         boxes[1]->node().setParent(&sign.node(), false);
         sign.node().setLocalPosition({0, 0, 0});
       }},
      {"a clone of a moved renderer, under a parent",
       [&] {
         SceneObject& clone = scene().instantiate(*boxes[2], {1, 1, 1}, Quat::identity(), &other.node());
         clone.getComponent<MeshRenderer>()->setColor(colourOf(drawn.size()));
         drawn.push_back(&clone);
       }},
      {"a renderer switched off (the last entry takes its place)",
       [&] {
         box0.setEnabled(false);
         drawn.erase(drawn.begin());
       }},
      {"its parent moves while it is off",
       [&] {
         other.node().setLocalPosition({-6, 0, 1});
       }},
      {"switched on again",
       [&] {
         box0.setEnabled(true);
         drawn.push_back(boxes[0]);
       }},
      {"a root moved by a single-axis tween",
       [&] {
         engine.tweens().moveAxis(sign, 0, 20.0f, 1.0f);
         engine.frame(1.0f / 60);
       }},
      {"a drawn object destroyed (gone once the frame that destroys it ends)",
       [&] {
         scene().destroy(lid);
         engine.frame(1.0f / 60);
         drawn.erase(std::find(drawn.begin(), drawn.end(), &lid));
       }},
      {"a renderer destroyed on its own object, another one's parent moves",
       [&] {
         SceneObject* last = drawn.back();
         scene().destroy(*last->getComponent<MeshRenderer>());
         engine.frame(1.0f / 60);
         drawn.pop_back();
         truck.node().setLocalPosition({0, 1, 0});
       }},
      {"a parent moved while hidden",
       [&] {
         other.setActive(false);
         other.node().setLocalPosition({-8, 1, 0});
         other.setActive(true);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    engine.frame(1.0f / 60);
    const RenderList& list = engine.renderList();
    ASSERT_EQ(list.items.size(), drawn.size());
    for (SceneObject* o : drawn) {
      const MeshRenderer& m = *o->getComponent<MeshRenderer>();
      SCOPED_TRACE(o->name());
      const Mat4 want = m.worldMatrix();
      int found = 0;
      for (const RenderItem& item : list.items) {
        if (!(item.color == m.color())) continue;
        ++found;
        EXPECT_EQ(item.mesh, m.mesh());
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(item.world.m[k], want.m[k], 1e-5f) << "element " << k;
      }
      EXPECT_EQ(found, 1);
    }
  }
}

// What the next frame's list must hold: every registered renderer, in the
// registry's order, with its world matrix computed afresh from its nodes.
std::vector<RenderItem> freshItems(Engine& engine) {
  std::vector<RenderItem> out;
  engine.drawRegistry().meshes.forEach([&](MeshRenderer& m) { out.push_back({m.mesh(), m.worldMatrix(), m.color()}); });
  return out;
}

// The labels the next frame's list must hold, in the registry's order.
std::vector<WorldTextItem> freshTexts(Engine& engine) {
  std::vector<WorldTextItem> out;
  engine.drawRegistry().texts.forEach([&](WorldText& t) {
    out.push_back({t.node().position(), t.text, t.color, t.size});
  });
  return out;
}

::testing::AssertionResult sameTexts(const std::vector<WorldTextItem>& got, const std::vector<WorldTextItem>& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " labels, expected " << want.size();
  for (size_t i = 0; i < got.size(); ++i)
    if (!(got[i].position == want[i].position) || got[i].text != want[i].text || !(got[i].color == want[i].color) ||
        got[i].size != want[i].size)
      return ::testing::AssertionFailure() << "label " << i << " (\"" << got[i].text << "\") is stale or different";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameItems(const std::vector<RenderItem>& got, const std::vector<RenderItem>& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " items, expected " << want.size();
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i].mesh != want[i].mesh || !(got[i].color == want[i].color))
      return ::testing::AssertionFailure() << "item " << i << " has another mesh or colour";
    // The kept matrices are the same computation as a fresh one: same bits.
    if (std::memcmp(got[i].world.m, want[i].world.m, sizeof want[i].world.m) != 0)
      return ::testing::AssertionFailure() << "item " << i << " has a stale or different matrix";
  }
  return ::testing::AssertionSuccess();
}

// Thousands of random changes of every kind a game makes, some frames apart
// and some in the same frame: after every frame the kept list must be the
// list computed afresh.
TEST_F(DrawDataTest, KeptItemsMatchAFreshListAfterEveryKindOfChange) {
  std::mt19937 rng(314159);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  auto any = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto anyVec = [&](float r) { return Vec3{any(-r, r), any(-r, r), any(-r, r)}; };
  auto anyTurn = [&] { return Quat::euler(anyVec(180)); };
  // A few roots with children and grandchildren; most of them draw.
  std::vector<Handle<SceneObject>> objects;
  for (int i = 0; i < 24; ++i) {
    SceneObject* parent = i < 4 ? nullptr : objects[pick(objects.size())].get();
    SceneObject& o = make("o" + std::to_string(i), anyVec(5), parent);
    o.node().setLocalRotation(anyTurn());
    if (i % 5 != 0) o.addComponent<MeshRenderer>().setColor(Color{any(0, 1), any(0, 1), any(0, 1), 1});
    if (i % 3 == 0) o.addComponent<WorldText>().text = "label" + std::to_string(i);
    objects.push_back(&o);
  }
  auto liveObject = [&]() -> SceneObject* {
    for (int tries = 0; tries < 50; ++tries)
      if (SceneObject* o = objects[pick(objects.size())].get(); o && !o->isPendingDestroy()) return o;
    return nullptr;
  };
  auto liveRenderer = [&]() -> MeshRenderer* {
    for (int tries = 0; tries < 50; ++tries)
      if (SceneObject* o = liveObject())
        if (auto* m = o->getComponent<MeshRenderer>()) return m;
    return nullptr;
  };
  const std::vector<std::function<void()>> changes = {
      [&] {
        if (auto* o = liveObject()) o->node().setLocalPosition(anyVec(6));
      },
      [&] {
        if (auto* o = liveObject()) o->node().setLocalRotation(anyTurn());
      },
      [&] {
        if (auto* o = liveObject()) o->node().setLocalScale({any(0.2f, 2), any(0.2f, 2), any(-2, 2)});
      },
      [&] {
        if (auto* o = liveObject()) o->node().setPosition(anyVec(8));
      },
      [&] {
        if (auto* o = liveObject()) o->node().setRotation(anyTurn());
      },
      [&] {
        if (auto* o = liveObject()) o->node().setLocalEulerAngles(anyVec(90));
      },
      [&] {
        SceneObject* o = liveObject();
        SceneObject* p = liveObject();
        // One draw per statement: the order of a call's arguments is the
        // compiler's, and the run must be the same under every compiler.
        const bool toParent = p && pick(4);
        const bool keepWorld = pick(2) == 0;
        if (o) o->node().setParent(toParent ? &p->node() : nullptr, keepWorld);
      },
      [&] {
        if (auto* m = liveRenderer()) m->setColor(Color{any(0, 1), any(0, 1), any(0, 1), any(0.3f, 1)});
      },
      [&] {
        if (auto* m = liveRenderer()) m->setSize({any(0.1f, 3), any(0.1f, 3), any(0.1f, 3)});
      },
      [&] {
        if (auto* m = liveRenderer()) m->setCentre(anyVec(1));
      },
      [&] {
        if (auto* m = liveRenderer()) m->setMesh(static_cast<MeshKind>(pick(6)));
      },
      [&] {
        SceneObject* o = liveObject();
        if (auto* m = o ? o->getComponent<MeshRenderer>() : nullptr) m->setEnabled(!m->enabled());
      },
      [&] {
        if (auto* o = liveObject()) o->setActive(!o->activeSelf());
      },
      [&] {
        if (auto* o = liveObject()) {
          SceneObject* p = liveObject();
          const Vec3 at = anyVec(4);
          const Quat turn = anyTurn();
          objects.push_back(&scene().instantiate(*o, at, turn, p ? &p->node() : nullptr));
        }
      },
      [&] {
        // Only while enough stay alive, so the scene never drains to nothing
        // (the handles of destroyed objects stay in the list).
        size_t live = 0;
        for (auto& h : objects)
          if (SceneObject* x = h.get(); x && !x->isPendingDestroy()) ++live;
        if (auto* o = liveObject(); o && live > 24) scene().destroy(*o);
      },
      [&] {
        SceneObject& o = make("late", anyVec(3), liveObject());
        o.addComponent<MeshRenderer>();
        objects.push_back(&o);
      },
      [&] {
        // Labels: short ones and ones too long to be stored inside a string,
        // growing and shrinking, so that a label written over last frame's
        // shows any text left behind.
        SceneObject* o = liveObject();
        if (auto* t = o ? o->getComponent<WorldText>() : nullptr) {
          const size_t length = pick(40);
          t->text = std::string(length, static_cast<char>('a' + pick(26)));
          t->color = Color{any(0, 1), any(0, 1), any(0, 1), 1};
          t->size = any(0.5f, 3);
        }
      },
      [&] {
        SceneObject* o = liveObject();
        if (auto* t = o ? o->getComponent<WorldText>() : nullptr) t->setEnabled(!t->enabled());
      },
      [&] {
        if (SceneObject* o = liveObject(); o && !o->getComponent<WorldText>())
          o->addComponent<WorldText>().text = "added";
      },
  };
  int fullFrames = 0;
  for (int frame = 0; frame < 1500; ++frame) {
    for (size_t k = pick(4); k > 0; --k) changes[pick(changes.size())]();
    // Nothing here moves during a frame, and what was destroyed goes at its
    // end, after the list is built: the list the frame must build.
    const std::vector<RenderItem> want = freshItems(engine);
    const std::vector<WorldTextItem> wantTexts = freshTexts(engine);
    engine.frame(1.0f / 60);
    ASSERT_TRUE(sameItems(engine.renderList().items, want)) << "frame " << frame;
    ASSERT_TRUE(sameTexts(engine.renderList().texts, wantTexts)) << "frame " << frame;
    if (engine.renderList().items.size() > 10) ++fullFrames;
  }
  // Switching a root off hides its whole tree, so the list swings; a good
  // share of the frames must still have compared a list worth comparing.
  EXPECT_GT(fullFrames, 250) << "the random changes left the scene nearly empty";
}

// Many moving parents, each with renderers that do not move themselves,
// under grandparents that sometimes move: every parent's renderers follow
// it, never another's.
TEST_F(DrawDataTest, ManyMovingParentsUnderMovingGrandparentsDrawRight) {
  std::vector<SceneObject*> roots, parents;
  for (int r = 0; r < 8; ++r) roots.push_back(&make("root" + std::to_string(r), {static_cast<float>(r), 0, 0}));
  for (size_t i = 0; i < 600; ++i) {
    SceneObject& p = make("p" + std::to_string(i), {0, 0.1f * static_cast<float>(i), 0}, roots[i % roots.size()]);
    parents.push_back(&p);
    for (int k = 0; k < 2; ++k) {
      SceneObject& part = make("part", {static_cast<float>(k), 0, 1}, &p);
      part.addComponent<MeshRenderer>().setSize({0.5f, 1, 2});
    }
  }
  for (int frame = 0; frame < 12; ++frame) {
    for (size_t i = static_cast<size_t>(frame % 3); i < parents.size(); i += 3)
      parents[i]->node().setLocalRotation(Quat::euler({0, 7.0f * static_cast<float>(frame + 1), 0}));
    if (frame % 4 == 1) roots[static_cast<size_t>(frame) % roots.size()]->node().setLocalPosition({0, 1, 0});
    const std::vector<RenderItem> want = freshItems(engine);
    engine.frame(1.0f / 60);
    ASSERT_TRUE(sameItems(engine.renderList().items, want)) << "frame " << frame;
  }
}

// A parent placed at infinity has a world matrix that is no placement (its
// bottom row holds NaNs): its renderers take the full product, the ones of
// its neighbour under an ordinary parent the short one, turn about in the
// list, as a fresh computation does, bit for bit.
TEST_F(DrawDataTest, RenderersUnderAParentWhoseWorldIsNoPlacementTakeTheFullProduct) {
  SceneObject& root = make("root", {1, 2, 3});
  SceneObject& lost = make("lost", {std::numeric_limits<float>::infinity(), 0, 0}, &root);
  SceneObject& plain = make("plain", {0, 1, 0}, &root);
  for (int i = 0; i < 3; ++i) {
    make("a" + std::to_string(i), {1, 0, 0}, &lost).addComponent<MeshRenderer>().setSize({2, 1, 1});
    make("b" + std::to_string(i), {1, 0, 0}, &plain).addComponent<MeshRenderer>().setSize({2, 1, 1});
  }
  for (int frame = 0; frame < 3; ++frame) {
    if (frame > 0) root.node().setLocalRotation(Quat::euler({0, 20.0f * static_cast<float>(frame), 0}));
    const std::vector<RenderItem> want = freshItems(engine);
    engine.frame(1.0f / 60);
    ASSERT_TRUE(sameItems(engine.renderList().items, want)) << "frame " << frame;
  }
}

// The list shows what the last frame built until the next frame builds
// again, however renderers come and go in between.
TEST_F(DrawDataTest, TheListKeepsTheLastFrameWhileRenderersComeAndGo) {
  std::vector<SceneObject*> drawn;
  for (int i = 0; i < 6; ++i) {
    drawn.push_back(&make("m" + std::to_string(i), {static_cast<float>(i), 0, 0}));
    drawn.back()->addComponent<MeshRenderer>().setColor(Color{0.1f * static_cast<float>(i), 0, 0, 1});
  }
  engine.frame(1.0f / 60);
  const std::vector<RenderItem> built = engine.renderList().items;
  ASSERT_EQ(built.size(), 6u);
  drawn[1]->getComponent<MeshRenderer>()->setEnabled(false);
  make("new", {9, 9, 9}).addComponent<MeshRenderer>();
  drawn[4]->setActive(false);
  drawn[2]->node().setLocalPosition({0, 7, 0});
  EXPECT_TRUE(sameItems(engine.renderList().items, built));
  std::vector<RenderItem> want = freshItems(engine);
  engine.frame(1.0f / 60);
  EXPECT_TRUE(sameItems(engine.renderList().items, want));
  EXPECT_EQ(want.size(), 5u);
  // Destroyed during a frame: still drawn by that frame, gone from the next.
  scene().destroy(*drawn[0]);
  engine.frame(1.0f / 60);
  EXPECT_EQ(engine.renderList().items.size(), 5u);
  want = freshItems(engine);
  engine.frame(1.0f / 60);
  EXPECT_EQ(want.size(), 4u);
  EXPECT_TRUE(sameItems(engine.renderList().items, want));
}

// Renderers whose items stay the same go cold (no longer visited); every
// change that reaches one must still show in the next frame, bit for bit.
// Each case starts from a scene where everything has gone cold.
TEST_F(DrawDataTest, ColdRenderersShowEveryChangeThatReachesThem) {
  struct World {
    SceneObject *root, *parent, *child, *other, *loose;
    MeshRenderer *onChild, *onParent, *onOther, *onLoose;
  };
  struct Case {
    const char* what;
    std::function<void(World&)> change;
  };
  auto moveBy = [](SceneObject& o, Vec3 d) { o.node().setLocalPosition(o.node().localPosition() + d); };
  const std::vector<Case> cases = {
      {"the root above a cold renderer moves",
       [&](World& w) {
         moveBy(*w.root, {1, 0, 0});
       }},
      {"its parent turns",
       [](World& w) {
         w.parent->node().setLocalRotation(Quat::euler({0, 25, 0}));
       }},
      {"its own node is scaled",
       [](World& w) {
         w.child->node().setLocalScale({2, 1, 1});
       }},
      {"a node placed in world space under a parent",
       [](World& w) {
         w.child->node().setPosition({3, 4, 5});
       }},
      {"re-parented under another object, which then moves",
       [&](World& w) {
         w.child->node().setParent(&w.other->node(), false);
         moveBy(*w.other, {0, 2, 0});
       }},
      {"re-parented keeping its world placement, then the old parent moves",
       [&](World& w) {
         w.child->node().setParent(&w.other->node(), true);
         moveBy(*w.parent, {0, 0, 3});
       }},
      {"switched off, then its parent moves",
       [&](World& w) {
         w.onChild->setEnabled(false);
         moveBy(*w.parent, {1, 1, 1});
       }},
      {"its object hidden and shown again after its root moved",
       [&](World& w) {
         w.child->setActive(false);
         moveBy(*w.root, {0, 1, 0});
         w.child->setActive(true);
       }},
      {"destroyed, then its parent moves",
       [&](World& w) {
         scene().destroy(*w.child);
         engine.frame(1.0f / 60);
         moveBy(*w.parent, {2, 0, 0});
       }},
      {"another destroyed while the last renderer is hot: that one takes its place, then moves",
       [&](World& w) {
         w.onLoose->setColor(Color{0.9f, 0.1f, 0.1f, 1});
         scene().destroy(*w.child);
         engine.frame(1.0f / 60);
         moveBy(*w.loose, {0, 3, 0});
       }},
      {"re-parented away, then its old parent destroyed and its new one moved",
       [&](World& w) {
         w.child->node().setParent(&w.other->node(), true);
         scene().destroy(*w.parent);
         engine.frame(1.0f / 60);
         moveBy(*w.other, {1, 0, 1});
       }},
      {"its mesh changed", [](World& w) { w.onChild->setMesh(MeshKind::Capsule); }},
      {"its colour changed",
       [](World& w) {
         w.onParent->setColor(Color{0.2f, 0.3f, 0.4f, 1});
       }},
      {"its size and centre changed",
       [](World& w) {
         w.onOther->setSize({3, 2, 1});
         w.onOther->setCentre({0, 1, 0});
       }},
      {"a renderer added under a cold parent, whose root then moves",
       [&](World& w) {
         make("late", {0, 0, 2}, w.child).addComponent<MeshRenderer>();
         moveBy(*w.root, {4, 0, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.setActiveScene(std::make_unique<Scene>(engine, "cold", 0));
    World w{};
    w.root = &make("root", {1, 2, 3});
    w.parent = &make("parent", {0, 1, 0}, w.root);
    w.parent->node().setLocalScale({1, 2, 0.5f});
    w.child = &make("child", {1, 0, 0}, w.parent);
    w.other = &make("other", {-3, 0, 0});
    w.loose = &make("loose", {0, 0, 9});
    w.onChild = &w.child->addComponent<MeshRenderer>();
    w.onParent = &w.parent->addComponent<MeshRenderer>();
    w.onOther = &w.other->addComponent<MeshRenderer>();
    w.onLoose = &w.loose->addComponent<MeshRenderer>();
    w.onChild->setSize({0.5f, 0.5f, 2});
    MeshDrawList& list = engine.drawRegistry().meshes;
    for (int f = 0; f <= MeshDrawList::kQuietBuilds; ++f) engine.frame(1.0f / 60);
    ASSERT_EQ(list.coldCount(), 4u) << "every renderer stood still long enough to go cold";
    c.change(w);
    // The change's frame and the frames after it, until the woken renderers
    // went cold again; then the root moves once more, waking them again.
    const int again = MeshDrawList::kQuietBuilds + 2;
    for (int f = 0; f < 2 * again + 4; ++f) {
      if (f == again) moveBy(*w.root, {0, 0, -1});
      const std::vector<RenderItem> want = freshItems(engine);
      engine.frame(1.0f / 60);
      ASSERT_TRUE(sameItems(engine.renderList().items, want)) << "frame " << f << " after the change";
    }
    EXPECT_EQ(list.coldCount(), list.size()) << "nothing moved for a while, so everything went cold again";
  }
}

// Tweens move nodes inside the frame, before the drawing data is built, and
// the plain axis moves write the node in the tween walk itself: a cold
// renderer on or under a tweened node must follow it in that same frame.
TEST_F(DrawDataTest, ColdRenderersFollowTweensOfTheirNodes) {
  struct Case {
    const char* what;
    Ease ease;
    bool onTheRoot;  // the tween moves the renderer's root; else the renderer's own root node
  };
  const Case cases[] = {
      {"an in-out-quad move of the root above a cold renderer", Ease::InOutQuad, true},
      {"a linear move of a cold renderer's own node", Ease::Linear, false},
      {"an out-quad move of the root above a cold renderer", Ease::OutQuad, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.setActiveScene(std::make_unique<Scene>(engine, "cold tween", 0));
    SceneObject& root = make("root", {1, 2, 3});
    SceneObject& child = make("child", {0, 1, 0}, &root);
    SceneObject& loose = make("loose", {0, 0, 9});
    child.addComponent<MeshRenderer>();
    loose.addComponent<MeshRenderer>();
    MeshDrawList& list = engine.drawRegistry().meshes;
    for (int f = 0; f <= MeshDrawList::kQuietBuilds; ++f) engine.frame(1.0f / 60);
    ASSERT_EQ(list.coldCount(), 2u) << "both renderers stood still long enough to go cold";
    engine.tweens().moveAxis(c.onTheRoot ? root : loose, 1, 6.0f, 0.5f).setEase(c.ease);
    for (int f = 0; f < 40; ++f) {
      engine.frame(1.0f / 60);
      ASSERT_TRUE(sameItems(engine.renderList().items, freshItems(engine))) << "frame " << f << " of the tween";
    }
  }
}

// Scenes come and go while nothing watched moves: the nodes of unloaded
// scenes must not pile up in the list of watched ones.
TEST_F(DrawDataTest, WatchedNodesOfUnloadedScenesDoNotPileUp) {
  const MeshDrawList& list = engine.drawRegistry().meshes;
  for (int round = 0; round < 20; ++round) {
    engine.setActiveScene(std::make_unique<Scene>(engine, "still" + std::to_string(round), 0));
    for (int i = 0; i < 50; ++i) {
      SceneObject& holder = make("holder", {static_cast<float>(i), 0, 0});
      make("part", {0, 1, 0}, &holder).addComponent<MeshRenderer>();
    }
    for (int f = 0; f <= MeshDrawList::kQuietBuilds + 1; ++f) engine.frame(1.0f / 60);
    ASSERT_EQ(list.coldCount(), 50u);
  }
  // Each scene watches 100 nodes; twenty would be 2000.
  EXPECT_LT(list.watchedNodeCount(), 700u);
  const std::vector<RenderItem> want = freshItems(engine);
  engine.frame(1.0f / 60);
  EXPECT_TRUE(sameItems(engine.renderList().items, want));
}

TEST_F(DrawDataTest, CanvasesAreDrawnInSortOrderThenCreationOrder) {
  auto canvas = [&](const std::string& name, int order, const std::string& label) -> SceneObject& {
    SceneObject& c = make(name, {540, 960, 0});
    c.addComponent<Canvas>().sortOrder = order;
    SceneObject& t = make(name + "Text", {540, 960, 0}, &c);
    t.addComponent<RectNode>();
    t.addComponent<Text>().text = label;
    return c;
  };
  canvas("front", 5, "front");
  canvas("back", -1, "back");
  SceneObject& gone = canvas("gone", 0, "gone");
  canvas("middle", 0, "middle");
  SceneObject& off = canvas("off", 0, "off");
  off.setActive(false);
  engine.frame(1.0f / 60);
  scene().destroy(gone);  // destroyed this frame: no longer drawn
  engine.frame(1.0f / 60);
  std::vector<std::string> texts;
  for (const UiItem& i : engine.uiList().items)
    if (i.kind == UiKind::Text) texts.push_back(i.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"back", "middle", "front"}));
  off.setActive(true);  // woken later, still in creation order among equals
  engine.frame(1.0f / 60);
  texts.clear();
  for (const UiItem& i : engine.uiList().items)
    if (i.kind == UiKind::Text) texts.push_back(i.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"back", "middle", "off", "front"}));
}

// Each element gives an image, a slider and a text item (in that order) from
// the first live, enabled component of each kind; elements without a
// rectangle draw nothing.
TEST_F(DrawDataTest, InterfaceElementsDrawTheirFirstLiveComponentOfEachKind) {
  SceneObject& canvas = make("canvas", {540, 960, 0});
  canvas.addComponent<Canvas>();
  auto element = [&](const std::string& name, bool withRect = true) -> SceneObject& {
    SceneObject& e = make(name, {540, 960, 0}, &canvas);
    if (withRect) e.addComponent<RectNode>();
    return e;
  };
  SceneObject& panel = element("panel");
  panel.addComponent<Button>().interactable = false;
  panel.addComponent<Image>().color = Color{1, 0, 0, 1};
  SceneObject& bar = element("bar");
  bar.addComponent<Text>().text = "75%";
  Slider& slider = bar.addComponent<Slider>();
  slider.value = 0.5f;
  slider.maxValue = 2;
  SceneObject& label = element("label");
  label.addComponent<Text>().text = "hi";
  label.addComponent<Text>().text = "second";
  element("ghost", false).addComponent<Text>().text = "no rectangle";
  element("off").addComponent<Image>().setEnabled(false);
  SceneObject& going = element("going");
  Text& doomed = going.addComponent<Text>();
  doomed.text = "destroyed";
  going.addComponent<Text>().text = "stays";
  engine.frame(1.0f / 60);
  scene().destroy(doomed);  // removed at the end of the next frame, not drawn in it
  engine.frame(1.0f / 60);

  struct Want {
    UiKind kind;
    std::string text;
    bool dimmed;
  };
  const std::vector<Want> want = {{UiKind::Image, "", true},
                                  {UiKind::Slider, "", false},
                                  {UiKind::Text, "75%", false},
                                  {UiKind::Text, "hi", false},
                                  {UiKind::Text, "stays", false}};
  const std::vector<UiItem>& items = engine.uiList().items;
  ASSERT_EQ(items.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].kind, want[i].kind);
    EXPECT_EQ(items[i].text, want[i].text);
    EXPECT_EQ(items[i].dimmed, want[i].dimmed);
    EXPECT_FLOAT_EQ(items[i].w, 100);
  }
  EXPECT_EQ(items[0].color, (Color{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(items[1].value, 0.25f);
}

}  // namespace
}  // namespace haul
