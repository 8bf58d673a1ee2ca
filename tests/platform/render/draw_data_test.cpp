// The frame's drawing data: every enabled renderer once, at its node's world
// placement (parents shared by several renderers included), and canvases
// found without searching the scene, in sort order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/register_platform.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/store.h"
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
    m.size = {1.4f, 1.4f, 1.4f};
    m.centre = {0, 0.5f, 0};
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

}  // namespace
}  // namespace haul
