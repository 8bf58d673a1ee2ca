// The interface's kept elements: after any change between two frames (or
// inside a frame, before the drawing data), the next frame's list and hit
// tests are those a walk from scratch gives. A second interface system that
// has never walked the scene is the reference.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/register_platform.h"
#include "platform/render/draw_registry.h"
#include "platform/store/store.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"

namespace haul {
namespace {

// The cases below reach into the fixture's scene, so its members are public.
class UiListTest : public ::testing::Test {
 public:
  // world (a root that is not interface) at (0, 0)
  //   hud: canvas, sort 0
  //     panel    600x600 at (540, 960), image, label "panel"
  //       first  200x100 at (440, 960), image, button, label "first"
  //       second 200x100 at (640, 960), image, label "second"
  //     gauge    slider at (540, 300)
  // top: canvas, sort 1, at the root
  //   cover    100x100 at (540, 1500), image, label "cover"
  // loose: a root element (no canvas above it), label "loose"
  UiListTest() {
    // gtest builds a new fixture for each test, so this call runs many times in one process and
    // has to tolerate being repeated.
    registerPlatformComponents();
    // The engine takes ownership of the scene. It must be active before the first scene() call
    // below, which dereferences the engine's active scene.
    engine.setActiveScene(std::make_unique<Scene>(engine, "ui", 0));
    world = &scene().createObject("world");
    hud = &scene().createObject("hud");
    hud->node().setParent(&world->node(), false);
    hud->addComponent<Canvas>();
    // The panel covers x 240..840 and y 660..1260. Its two children sit side by side inside it:
    // first covers x 340..540 and second x 540..740, both y 910..1010. A point at either child's
    // centre therefore lies over that child and the panel, but not over the other child.
    panel = &element("panel", hud, {540, 960}, 600, 600);
    panel->addComponent<Image>();
    first = &element("first", panel, {440, 960}, 200, 100);
    first->addComponent<Image>();
    button = &first->addComponent<Button>();
    second = &element("second", panel, {640, 960}, 200, 100);
    second->addComponent<Image>();
    // Made without a label, so the slider never shows in labels(); only expectSame notices its
    // value and colours.
    SceneObject& gauge = element("gauge", hud, {540, 300}, 400, 40, false);
    gauge.addComponent<Slider>().value = 0.5f;
    top = &scene().createObject("top");
    top->addComponent<Canvas>().sortOrder = 1;
    element("cover", top, {540, 1500}, 100, 100).addComponent<Image>();
    // With no canvas above it this element is not drawn, so its label is absent from the expected
    // lists until a case moves it under a canvas.
    loose = &element("loose", nullptr, {100, 100}, 50, 50);
  }
  // Asks the engine afresh on each call, so after a case replaces the scene this is the new one,
  // while the object pointers kept in the fixture were taken from the first scene.
  Scene& scene() { return *engine.activeScene(); }
  // An element with a rectangle (and, with `labelled`, a text of its name).
  SceneObject& element(const std::string& name, SceneObject* parent, Vec2 centre, float w, float h,
                       bool labelled = true) {
    // The centre is a place on the whole screen, not an offset from the parent: second is given x
    // 640 under a panel centred at 540, and is hit at 640. A null parent leaves the element at the
    // root. Each new child goes after its existing siblings, which decides when it is drawn.
    SceneObject& o = scene().createObject(name);
    if (parent) o.node().setParent(&parent->node());
    o.node().setPosition({centre.x, centre.y, 0});
    RectNode& r = o.addComponent<RectNode>();
    r.width = w;
    r.height = h;
    if (labelled) o.addComponent<Text>().text = name;
    return o;
  }
  void frame() { engine.frame(1.0f / 60); }
  // The list as an interface system that walks everything afresh makes it.
  std::vector<UiItem> fromScratch() {
    // A new system has kept nothing from earlier frames, so it must read the whole scene. It works
    // on the same engine and so sees the same objects as the engine's own system. The items are
    // returned by value because the list ends with this call.
    UiSystem fresh(engine);
    UiList list;
    fresh.buildList(list);
    return list.items;
  }
  // Images and sliders are skipped, so this shows which labelled elements are drawn and in what
  // order, but not how they look. Cases that change only a colour, a size or an image keep the
  // same labels and depend on expectSame.
  static std::vector<std::string> labels(const std::vector<UiItem>& items) {
    std::vector<std::string> out;
    for (const UiItem& i : items)
      if (i.kind == UiKind::Text) out.push_back(i.text);
    return out;
  }
  static void expectSame(const std::vector<UiItem>& got, const std::vector<UiItem>& want) {
    // A fatal assertion returns from this function, so the loop cannot read past the end of the
    // shorter list. The calling test still carries on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
      SCOPED_TRACE(k);
      const UiItem& a = got[k];
      const UiItem& b = want[k];
      EXPECT_EQ(a.kind, b.kind);
      EXPECT_EQ(a.text, b.text);
      // Positions and sizes are compared exactly, with no tolerance: both lists come from the same
      // scene state, so even a rounding difference counts as a mismatch.
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
      EXPECT_EQ(a.w, b.w);
      EXPECT_EQ(a.h, b.h);
      EXPECT_EQ(a.color, b.color);
      EXPECT_EQ(a.fontSize, b.fontSize);
      EXPECT_EQ(a.align, b.align);
      EXPECT_EQ(a.value, b.value);
      EXPECT_EQ(a.fillColor, b.fillColor);
      EXPECT_EQ(a.dimmed, b.dimmed);
      EXPECT_EQ(a.round, b.round);
    }
  }
  // Gives object names rather than label texts, front element first, so elements without a label
  // can be told apart too.
  std::vector<std::string> hits(Vec2 p) {
    std::vector<std::string> out;
    for (SceneObject* o : engine.ui().raycastAll(p)) out.push_back(o->name());
    return out;
  }
  // The pointer leads into the engine's own list, so use it before the next frame rebuilds that
  // list. It is null when no drawn text matches, and the first match wins if several do.
  const UiItem* labelled(const std::string& text) const {
    for (const UiItem& i : engine.uiList().items)
      if (i.kind == UiKind::Text && i.text == text) return &i;
    return nullptr;
  }

  // Must stay above the engine: members are built in this order and destroyed in reverse, so the
  // store exists before the engine receives it and outlives it.
  Store store;
  Engine engine{EngineConfig{}, store};
  SceneObject *world, *hud, *panel, *first, *second, *top, *loose;
  Button* button;
};

TEST_F(UiListTest, AsBuiltTheListIsInDrawingOrder) {
  frame();
  // Canvases go by sortOrder, and within one a parent comes before its children and siblings
  // follow in order. The gauge has no label and loose has no canvas, so neither appears.
  EXPECT_EQ(labels(engine.uiList().items), (std::vector<std::string>{"panel", "first", "second", "cover"}));
  expectSame(engine.uiList().items, fromScratch());
}

struct UiChange {
  // Becomes part of the test's name, so gtest needs it to be unique within the suite and made of
  // letters and digits.
  const char* name;
  // Receives the running fixture, so a case can reach any of its objects and helpers.
  std::function<void(UiListTest&)> change;
  std::vector<std::string> labels;  // the labels drawn after it, in order
};

class UiChanges : public UiListTest, public ::testing::WithParamInterface<UiChange> {};

// Frames with nothing changed first (the list is kept), then the change, then
// one frame: the list is what a fresh walk gives, with the labels expected.
TEST_P(UiChanges, ShowOnTheNextFramesList) {
  frame();
  frame();
  GetParam().change(*this);
  frame();
  EXPECT_EQ(labels(engine.uiList().items), GetParam().labels);
  expectSame(engine.uiList().items, fromScratch());
  // Nothing changes before this frame, so it catches an update that reached the list once and was
  // then lost.
  frame();  // and it stays so
  expectSame(engine.uiList().items, fromScratch());
}

using L = std::vector<std::string>;
// The expected labels follow from the tree. Hiding the panel also removes first and second. An
// element moved under world or loose has no canvas above it and disappears. Loose placed under
// first is drawn straight after it, before second. A canvas nested in the panel keeps its own sort
// order of 1, so cover still comes last.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiChanges,
    ::testing::Values(
        UiChange{"Unchanged", [](UiListTest&) {}, L{"panel", "first", "second", "cover"}},
        UiChange{"PanelHidden", [](UiListTest& f) { f.panel->setActive(false); }, L{"cover"}},
        UiChange{"ChildHidden", [](UiListTest& f) { f.second->setActive(false); }, L{"panel", "first", "cover"}},
        UiChange{"CanvasHiddenByAnObjectAboveIt", [](UiListTest& f) { f.world->setActive(false); }, L{"cover"}},
        UiChange{"LabelTextChanged",
                 [](UiListTest& f) { f.second->getComponent<Text>()->text = "changed"; },
                 L{"panel", "first", "changed", "cover"}},
        UiChange{"LabelGrewLong",
                 [](UiListTest& f) {
                   // Too long for the small in-place buffer of common std::string implementations,
                   // so the kept text has to move to allocated storage.
                   f.first->getComponent<Text>()->text = "a label far longer than any short string";
                 },
                 L{"panel", "a label far longer than any short string", "second", "cover"}},
        UiChange{"ButtonAddedAtRunTime",
                 [](UiListTest& f) {
                   SceneObject& b = f.element("added", f.panel, {540, 700}, 120, 60);
                   b.addComponent<Image>();
                   b.addComponent<Button>();
                 },
                 L{"panel", "first", "second", "added", "cover"}},
        UiChange{"ComponentAddedToAnElement",
                 [](UiListTest& f) { f.second->addComponent<Slider>().value = 0.25f; },
                 L{"panel", "first", "second", "cover"}},
        UiChange{"LooseElementReparentedUnderACanvas",
                 [](UiListTest& f) { f.loose->node().setParent(&f.first->node()); },
                 L{"panel", "first", "loose", "second", "cover"}},
        UiChange{"ElementReparentedOutOfTheCanvas",
                 [](UiListTest& f) { f.first->node().setParent(&f.world->node()); },
                 L{"panel", "second", "cover"}},
        UiChange{"ElementMovedUnderAnotherRoot",
                 [](UiListTest& f) { f.first->node().setParent(&f.loose->node()); },
                 L{"panel", "second", "cover"}},
        UiChange{"ElementMovedToAnotherCanvas",
                 [](UiListTest& f) { f.second->node().setParent(&f.top->node()); },
                 L{"panel", "first", "cover", "second"}},
        UiChange{"SiblingOrderChanged",
                 [](UiListTest& f) {
                   // Taken out and put back: now the last of its siblings.
                   f.first->node().setParent(nullptr);
                   f.first->node().setParent(&f.panel->node());
                 },
                 L{"panel", "second", "first", "cover"}},
        UiChange{"ImageDisabled", [](UiListTest& f) { f.second->getComponent<Image>()->setEnabled(false); },
                 L{"panel", "first", "second", "cover"}},
        UiChange{"TextDisabled", [](UiListTest& f) { f.second->getComponent<Text>()->setEnabled(false); },
                 L{"panel", "first", "cover"}},
        UiChange{"TextDestroyed", [](UiListTest& f) { f.scene().destroy(*f.first->getComponent<Text>()); },
                 L{"panel", "second", "cover"}},
        UiChange{"ElementDestroyed", [](UiListTest& f) { f.scene().destroy(*f.first); },
                 L{"panel", "second", "cover"}},
        UiChange{"CanvasDestroyed", [](UiListTest& f) { f.scene().destroy(*f.top->getComponent<Canvas>()); },
                 L{"panel", "first", "second"}},
        UiChange{"CanvasAdded",
                 [](UiListTest& f) {
                   // Created last but drawn first: sort order -1 comes before the 0 of hud and the
                   // 1 of top.
                   SceneObject& c = f.scene().createObject("late");
                   c.addComponent<Canvas>().sortOrder = -1;
                   f.element("early", &c, {540, 100}, 10, 10);
                 },
                 L{"early", "panel", "first", "second", "cover"}},
        UiChange{"CanvasesReordered", [](UiListTest& f) { f.top->getComponent<Canvas>()->sortOrder = -1; },
                 L{"cover", "panel", "first", "second"}},
        UiChange{"CanvasNestedInAnother",
                 [](UiListTest& f) { f.top->node().setParent(&f.panel->node()); },
                 L{"panel", "first", "second", "cover"}},
        UiChange{"ElementMoved", [](UiListTest& f) { f.second->node().setPosition({700, 900, 0}); },
                 L{"panel", "first", "second", "cover"}},
        UiChange{"PanelScaled", [](UiListTest& f) { f.panel->node().setLocalScale({0.5f, 2, 1}); },
                 L{"panel", "first", "second", "cover"}},
        UiChange{"CanvasParentMoved", [](UiListTest& f) { f.world->node().setPosition({10, -20, 0}); },
                 L{"panel", "first", "second", "cover"}},
        UiChange{"RectResized", [](UiListTest& f) { f.first->getComponent<RectNode>()->width = 333; },
                 L{"panel", "first", "second", "cover"}},
        UiChange{"ContentsChanged",
                 [](UiListTest& f) {
                   // These are direct assignments to fields, with no call that announces a change,
                   // and none of them alters a label's text. Only the item by item comparison can
                   // show that the list picked them up.
                   f.button->interactable = false;
                   f.second->getComponent<Image>()->color = Color{1, 0, 0, 1};
                   f.second->getComponent<Image>()->round = true;
                   Text& label = *f.second->getComponent<Text>();
                   label.color = Color{0, 0, 1, 1};
                   label.fontSize = 20;
                   label.align = 1;
                   SceneObject* gauge = f.scene().findByName("gauge");
                   gauge->getComponent<Slider>()->value = 0.75f;
                   gauge->getComponent<Slider>()->fillColor = Color{0, 0, 0, 1};
                 },
                 L{"panel", "first", "second", "cover"}}),
    [](const auto& p) { return std::string(p.param.name); });

// A change a component makes in its update reaches the same frame's list.
class UiRetitler : public Component {
  HAUL_COMPONENT(UiRetitler)
 public:
  // Looked up again on every update; when it yields null the update does nothing.
  Handle<SceneObject> shown;
  std::string title;
  // The shown object must carry a Text, since the result of getComponent is used without a check.
  void update() override {
    if (SceneObject* o = shown.get()) {
      o->setActive(true);
      o->getComponent<Text>()->text = title;
    }
  }
};
HAUL_REGISTER_COMPONENT(UiRetitler)
void UiRetitler::describe(TypeBuilder<UiRetitler>&) {}

TEST_F(UiListTest, AChangeMadeInAnUpdateIsDrawnThatFrame) {
  second->setActive(false);
  frame();
  EXPECT_EQ(labels(engine.uiList().items), (L{"panel", "first", "cover"}));
  // Placed on world, which is active, because second itself is inactive at this point.
  UiRetitler& r = world->addComponent<UiRetitler>();
  r.shown = second;
  r.title = "back";
  // One frame both runs the update and makes the list. If the list were settled before updates
  // ran, "back" would be missing here.
  frame();
  EXPECT_EQ(labels(engine.uiList().items), (L{"panel", "first", "back", "cover"}));
}

TEST_F(UiListTest, AMovedElementIsDrawnAndHitWhereItIsNow) {
  frame();
  // Hits come front to back, the reverse of drawing order.
  EXPECT_EQ(hits({640, 960}), (L{"second", "panel"}));
  second->node().setPosition({900, 1800, 0});
  // No frame has run since the move, so the hit test itself must notice it. The new place, (900,
  // 1800), lies outside the panel, which is why only second is hit there.
  EXPECT_EQ(hits({640, 960}), (L{"panel"}));
  EXPECT_EQ(hits({900, 1800}), (L{"second"}));
  frame();
  const UiItem* item = labelled("second");
  ASSERT_NE(item, nullptr);
  // An item's x and y are its corner, so half the size is added to get back to the centre.
  EXPECT_EQ(item->x + item->w / 2, 900);
  EXPECT_EQ(item->y + item->h / 2, 1800);
  // The canvas's own parent moves: everything under it follows.
  world->node().setPosition({-100, 0, 0});
  // World moved from x 0 to -100, so second went from 900 to 800, again with no frame in between.
  EXPECT_EQ(hits({800, 1800}), (L{"second"}));
  frame();
  expectSame(engine.uiList().items, fromScratch());
}

// Hit tests between frames see each change at once, also with no drawing
// data made (headless play walks for hits only).
struct UiHitChange {
  const char* name;
  std::function<void(UiListTest&)> change;
  // Probed after the change, first with no frame run and then again after one.
  Vec2 at;
  std::vector<std::string> hits;
};

class UiHitChanges : public UiListTest, public ::testing::WithParamInterface<std::tuple<UiHitChange, bool>> {};

TEST_P(UiHitChanges, ShowInTheNextHitTest) {
  const auto& [c, drawing] = GetParam();
  // With drawing off, the frame makes no drawing data, so hit tests cannot lean on a walk done for
  // the list.
  engine.setBuildDrawData(drawing);
  frame();
  hits({0, 0});  // the elements are kept now
  c.change(*this);
  EXPECT_EQ(hits(c.at), c.hits);
  frame();
  // The frame must not bring back the state from before the change.
  EXPECT_EQ(hits(c.at), c.hits);
}

// Each change runs with drawing on and off. In RectResized second shrinks from 200 to 20 wide
// about x 640, so it covers 630..650 and the probe at 700, once inside it, now reaches only the
// panel.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiHitChanges,
    ::testing::Combine(
        ::testing::Values(
            UiHitChange{"PanelHidden", [](UiListTest& f) { f.panel->setActive(false); }, {440, 960}, L{}},
            UiHitChange{"ButtonAddedAtRunTime",
                        [](UiListTest& f) {
                          // Has neither image nor label, so this also shows that a button with a
                          // rectangle is enough to be hit.
                          f.element("added", f.top, {300, 300}, 50, 50, false).addComponent<Button>();
                        },
                        {300, 300},
                        L{"added"}},
            UiHitChange{"ReparentedUnderACanvas",
                        [](UiListTest& f) {
                          // Loose has only a label, and a label alone is not hit, as the
                          // ImageNoLongerATarget case shows, so it needs an image to be found.
                          f.loose->addComponent<Image>();
                          f.loose->node().setParent(&f.top->node());
                        },
                        {100, 100},
                        L{"loose"}},
            UiHitChange{"ImageNoLongerATarget",
                        [](UiListTest& f) { f.second->getComponent<Image>()->raycastTarget = false; },
                        {640, 960},
                        L{"panel"}},
            UiHitChange{"ImageDisabled",
                        [](UiListTest& f) { f.second->getComponent<Image>()->setEnabled(false); },
                        {640, 960},
                        L{"panel"}},
            UiHitChange{"RectResized",
                        [](UiListTest& f) { f.second->getComponent<RectNode>()->width = 20; },
                        {700, 960},
                        L{"panel"}},
            UiHitChange{"SceneReplaced",
                        [](UiListTest& f) { f.engine.setActiveScene(std::make_unique<Scene>(f.engine, "next", 1)); },
                        {540, 960},
                        L{}}),
        ::testing::Bool()),
    [](const auto& p) {
      // The suffix keeps the two runs of a case apart, as in PanelHiddenDrawn and
      // PanelHiddenHeadless.
      return std::string(std::get<0>(p.param).name) + (std::get<1>(p.param) ? "Drawn" : "Headless");
    });

}  // namespace
}  // namespace haul
