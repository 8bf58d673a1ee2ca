// The interface model: hit tests return every element under a point, and
// buttons click on a release over the button they were pressed on.
#include <nlohmann/json.hpp>

#include "../support/engine_fixture.h"
#include "platform/render/draw_registry.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"

namespace haul::coretest {
namespace {

// Rectangles are centred on their positions, so the panel spans x 340 to 740 and y 760 to 1160,
// the button x 440 to 640 and y 910 to 1010, and the icon x 515 to 565 and y 935 to 985. The tests
// pick their points from these ranges: (600, 980) is on the button beside the icon, (700, 960) on
// the panel beside the button, and (900, 960) beside the panel. Moving or resizing an element
// changes what those points mean.
class UiTest : public EngineTest {
 protected:
  // canvas (sort 0)
  //   panel   400x400 at (540, 960), image
  //     button  200x100 at (540, 960), image, button -> logic.FieldProbe.poke
  //       label  text, not a hit target
  //       icon   50x50 image at the centre
  //   marker  IgnoreGameUI, image at (100, 100)
  //   bare    IgnoreGameUI and a rectangle only
  // overlay (sort 1, made first)
  //   cover   100x100 image at (540, 1500)
  void SetUp() override {
    // Created ahead of the lower canvas so that creation order and sort order disagree; were it
    // made last, a hit list ordered by age alone would pass too.
    SceneObject& overlay = object("overlay");
    overlay.addComponent<Canvas>().sortOrder = 1;
    SceneObject& canvas = object("canvas");
    canvas.addComponent<Canvas>();
    logic = &object("logic").addComponent<FieldProbe>();
    panel = &element("panel", canvas, {540, 960}, 400, 400);
    panel->addComponent<Image>();
    buttonObj = &element("button", *panel, {540, 960}, 200, 100);
    buttonObj->addComponent<Image>();
    button = &buttonObj->addComponent<Button>();
    // A binding names its target object, a component on it, an operation and an argument. poke
    // takes no argument, so a null Json is given.
    button->onClick.push_back({&logic->object(), "FieldProbe", "poke", Json()});
    element("label", *buttonObj, {540, 960}, 200, 100).addComponent<Text>().text = "Go";
    element("icon", *buttonObj, {540, 960}, 50, 50).addComponent<Image>();
    SceneObject& marker = element("marker", canvas, {100, 100}, 80, 80);
    marker.addComponent<Image>();
    marker.addComponent<IgnoreGameUI>();
    // Shares the marker's rectangle but has no graphic, so a hit list of just the marker at (100,
    // 100) shows that a RectNode by itself is not a target.
    element("bare", canvas, {100, 100}, 80, 80).addComponent<IgnoreGameUI>();
    element("cover", overlay, {540, 1500}, 100, 100).addComponent<Image>();
  }
  // Parents first and positions afterwards, because setPosition works in world space: `centre` is
  // then a canvas point whatever the parent. The button, a child of the panel at (540, 960), is
  // itself given (540, 960) and lands there, not at the sum of the two.
  SceneObject& element(const std::string& name, SceneObject& parent, Vec2 centre, float w, float h) {
    SceneObject& o = object(name);
    o.node().setParent(&parent.node());
    o.node().setPosition({centre.x, centre.y, 0});
    RectNode& r = o.addComponent<RectNode>();
    r.width = w;
    r.height = h;
    return o;
  }
  // Turns the hit list into names in the same order, so a test can compare it with a literal and a
  // failure prints something readable.
  std::vector<std::string> hits(Vec2 p) {
    std::vector<std::string> out;
    for (SceneObject* o : engine->ui().raycastAll(p)) out.push_back(o->name());
    return out;
  }
  // A press at `down`, moved to `up` and released, one frame each.
  void tap(Vec2 down, Vec2 up) {
    // The pointer is placed before it goes down, so the press belongs to `down`, and it moves
    // while still held, with a frame in between, so the release belongs to `up`. Swapping either
    // pair would press or release at the old point. Two frames pass after the release before a
    // test reads the counters.
    Input& in = engine->input();
    in.setPointerPosition(down);
    in.setPointerDown(true);
    frames(1);
    in.setPointerPosition(up);
    frames(1);
    in.setPointerDown(false);
    frames(2);
  }
  void tap(Vec2 at) { tap(at, at); }
  // These are filled in by SetUp and point at objects in the scene. A test that destroys one of
  // them must not use its pointer afterwards.
  FieldProbe* logic;
  SceneObject *panel, *buttonObj;
  Button* button;
};

TEST_F(UiTest, RaycastAllReturnsEveryElementUnderThePointTopmostFirst) {
  // Children lie above their parents, hence icon, button, panel. The label covers this point too,
  // but its Text is not a target until raycastTarget is set.
  EXPECT_EQ(hits({540, 960}), (std::vector<std::string>{"icon", "button", "panel"}));
  EXPECT_EQ(hits({600, 980}), (std::vector<std::string>{"button", "panel"}));
  EXPECT_EQ(hits({700, 960}), (std::vector<std::string>{"panel"}));
  EXPECT_EQ(hits({900, 960}), (std::vector<std::string>{}));
  EXPECT_EQ(hits({100, 100}), (std::vector<std::string>{"marker"}));  // the marker changes nothing
  EXPECT_EQ(hits({540, 1500}), (std::vector<std::string>{"cover"}));
  // A higher canvas is on top even though it was made first.
  element("over", *scene().findByName("overlay"), {540, 960}, 10, 10).addComponent<Image>();
  EXPECT_EQ(hits({540, 960}), (std::vector<std::string>{"over", "icon", "button", "panel"}));
}

TEST_F(UiTest, InactiveAndNonTargetElementsAreNotHit) {
  // The label has the button's rectangle, so once it is a target it appears above the button at
  // (600, 980), a point the icon does not reach.
  scene().findByName("label")->getComponent<Text>()->raycastTarget = true;
  EXPECT_EQ(hits({600, 980}), (std::vector<std::string>{"label", "button", "panel"}));
  scene().findByName("icon")->getComponent<Image>()->raycastTarget = false;
  // Switching the button object off takes its children with it, so the label made a target above
  // disappears as well. The icon is already out through its own flag, which leaves the panel.
  buttonObj->setActive(false);
  EXPECT_EQ(hits({540, 960}), (std::vector<std::string>{"panel"}));
}

// `clicks` is expected of both routes, the onClick binding and the listener added in code. `name`
// becomes part of the test's name, so googletest needs it unique and made of letters, digits or
// underscores.
struct TapCase {
  const char* name;
  Vec2 down, up;
  bool interactable;
  int clicks;
};

class Taps : public UiTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(Taps, ClickOnlyWhenReleasedOverTheSameInteractableButton) {
  const TapCase& c = GetParam();
  button->interactable = c.interactable;
  int heard = 0;
  button->addListener([&] { ++heard; });
  tap(c.down, c.up);
  EXPECT_EQ(logic->pokes, c.clicks);
  EXPECT_EQ(heard, c.clicks);
}

// (460, 920) and (620, 1000) are near opposite corners of the button and both inside it, so a long
// drag still clicks, while (700, 960) is 60 units past its right edge. At (540, 960) the topmost
// hit is the icon, which has no Button of its own, so the press has to find its way up to the
// parent.
INSTANTIATE_TEST_SUITE_P(Cases, Taps,
                         ::testing::Values(TapCase{"OnTheButton", {600, 980}, {600, 980}, true, 1},
                                           TapCase{"OnItsChild", {540, 960}, {545, 965}, true, 1},
                                           TapCase{"MovedWithinIt", {460, 920}, {620, 1000}, true, 1},
                                           TapCase{"ReleasedOutside", {600, 980}, {700, 960}, true, 0},
                                           TapCase{"PressedOutside", {700, 960}, {600, 980}, true, 0},
                                           TapCase{"Elsewhere", {900, 100}, {900, 100}, true, 0},
                                           TapCase{"NotInteractable", {600, 980}, {600, 980}, false, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(UiTest, TapBetweenTwoFramesStillClicks) {
  // No frame runs between press and release, so by the next frame the pointer is up again. Looking
  // at the current state alone would miss the tap; the press has to be kept until a frame has
  // dealt with it.
  Input& in = engine->input();
  in.setPointerPosition({600, 980});
  in.setPointerDown(true);
  in.setPointerDown(false);
  frames(3);
  EXPECT_EQ(logic->pokes, 1);
}

TEST_F(UiTest, ADisabledOrCoveredButtonDoesNotClick) {
  // This switches off the component while the button's Image stays a hit target, a different path
  // from `interactable` in the Taps cases.
  button->setEnabled(false);
  tap({600, 980});
  EXPECT_EQ(logic->pokes, 0);
  button->setEnabled(true);
  // An element of a higher canvas over the button takes the press.
  element("veil", *scene().findByName("overlay"), {600, 980}, 50, 50).addComponent<Image>();
  tap({600, 980});
  EXPECT_EQ(logic->pokes, 0);
  // The veil spans x 575 to 625 and y 955 to 1005, so (460, 920) is still open button. A total of
  // one also shows that the two earlier taps left no click pending.
  tap({460, 920});
  EXPECT_EQ(logic->pokes, 1);
}

TEST_F(UiTest, ClickBindingsCallTheOperationWithItsArgument) {
  button->onClick.push_back({&logic->object(), "FieldProbe", "add", 5});
  button->onClick.push_back({&logic->object(), "FieldProbe", "add", 2});
  tap({600, 980});
  EXPECT_EQ(logic->pokes, 1);
  // The two bindings join the one from SetUp, and a single click runs all three. The probe's count
  // stands at 3 beforehand, so it ends at 10.
  EXPECT_EQ(logic->count, 3 + 5 + 2);
  // A binding whose target is gone is skipped (and the listeners still run).
  int heard = 0;
  button->addListener([&] { ++heard; });
  // All three bindings aim at this object. The frame after the destroy lets the removal finish
  // before the next tap, and from here the test goes by `heard` because `logic` points at a dead
  // object.
  scene().destroy(logic->object());
  frames(1);
  tap({600, 980});
  EXPECT_EQ(heard, 1);
}

TEST_F(UiTest, ButtonsFromAFileBindTheirClicks) {
  // Goes through the registered field description instead of filling the vector by hand, so the
  // checks made while loading JSON run too. load returns an empty string on success and a
  // non-empty one when it refuses the value.
  const ComponentType* type = ComponentRegistry::find("Button");
  ASSERT_NE(type, nullptr);
  const FieldDesc* onClick = type->field("onClick");
  ASSERT_NE(onClick, nullptr);
  struct Ids : RefResolver {
    SceneObject* logic;
    SceneObject* resolveObject(const std::string& id, std::string& p) override {
      if (id == "logic") return logic;
      p = "no object with id \"" + id + "\"";
      return nullptr;
    }
  } ids;
  ids.logic = &logic->object();
  Button& b = *button;
  b.onClick.clear();
  EXPECT_EQ(
      onClick->load(b, Json::parse(R"([{"target": "logic", "component": "FieldProbe", "op": "add", "arg": 4}])"), ids),
      "");
  // The next three values must be refused: add without its argument, poke with one it does not
  // take, and a component, Text, that SetUp did not put on the logic object.
  EXPECT_NE(onClick->load(b, Json::parse(R"([{"target": "logic", "component": "FieldProbe", "op": "add"}])"), ids), "");
  EXPECT_NE(
      onClick->load(b, Json::parse(R"([{"target": "logic", "component": "FieldProbe", "op": "poke", "arg": 1}])"), ids),
      "");
  EXPECT_NE(onClick->load(b, Json::parse(R"([{"target": "logic", "component": "Text", "op": "poke"}])"), ids), "");
  tap({600, 980});
  // 3 + 4 = 7: the accepted binding ran once, so the refused loads neither cleared the list nor
  // added to it.
  EXPECT_EQ(logic->count, 7);
}

TEST_F(UiTest, IgnoreGameUIIsOnlyAMarker) {
  const ComponentType& t = IgnoreGameUI::staticType();
  EXPECT_TRUE(t.fields.empty());
  EXPECT_TRUE(t.ops.empty());
  EXPECT_FALSE(t.hasUpdate || t.hasFixedUpdate || t.hasLateUpdate);
  std::vector<SceneObject*> at = engine->ui().raycastAll({100, 100});
  ASSERT_EQ(at.size(), 1u);
  EXPECT_NE(at[0]->getComponent<IgnoreGameUI>(), nullptr);
}

// Whether any element under a point lacks the marker, as raycastAll would
// answer it, for points over each kind of element and after the changes
// that add or remove hit targets.
struct UnmarkedCase {
  const char* name;
  std::function<void(Scene&)> change;
};

// The badge sits at (900, 300), well outside the panel's right edge at x 740, so a hit there comes
// from the nested canvas and not from the panel. Its RectNode keeps the default size, and the
// point asked about is its exact centre.
void addNestedCanvas(Scene& s) {
  SceneObject& inner = s.createObject("innerCanvas");
  inner.node().setParent(&s.findByName("panel")->node());
  inner.addComponent<Canvas>().sortOrder = 5;
  SceneObject& badge = s.createObject("badge");
  badge.node().setParent(&inner.node());
  badge.node().setPosition({900, 300, 0});
  badge.addComponent<RectNode>();
  badge.addComponent<Image>();
}

class UnmarkedHits : public UiTest, public ::testing::WithParamInterface<UnmarkedCase> {};

TEST_P(UnmarkedHits, AnswerAsTheFullHitListDoes) {
  // No frame runs between the change and the questions, so both calls must agree in the middle of
  // a frame, even right after a destroy. They are compared with each other and not with fixed
  // lists, so a new case needs no expected value.
  GetParam().change(scene());
  const ComponentType& marker = IgnoreGameUI::staticType();
  // (120, 130) is inside the marker's square of 60 to 140 but off its centre, (900, 300) is empty
  // until a case puts something there, and (0, 0) lies on nothing.
  for (Vec2 p : {Vec2{540, 960}, Vec2{600, 980}, Vec2{700, 960}, Vec2{900, 960}, Vec2{100, 100}, Vec2{120, 130},
                 Vec2{540, 1500}, Vec2{900, 300}, Vec2{0, 0}}) {
    bool unmarked = false;
    for (SceneObject* hit : engine->ui().raycastAll(p))
      if (!hit->getComponent<IgnoreGameUI>()) unmarked = true;
    EXPECT_EQ(engine->ui().anyHitWithout(p, marker), unmarked) << p.x << "," << p.y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnmarkedHits,
    ::testing::Values(UnmarkedCase{"AsBuilt", [](Scene&) {}},
                      UnmarkedCase{"LabelBecomesATarget",
                                   [](Scene& s) { s.findByName("label")->getComponent<Text>()->raycastTarget = true; }},
                      UnmarkedCase{"ButtonHidden", [](Scene& s) { s.findByName("button")->setActive(false); }},
                      UnmarkedCase{"PanelImageOff",
                                   [](Scene& s) { s.findByName("panel")->getComponent<Image>()->setEnabled(false); }},
                      UnmarkedCase{"MarkerRemoved",
                                   [](Scene& s) { s.destroy(*s.findByName("marker")->getComponent<IgnoreGameUI>()); }},
                      UnmarkedCase{"MarkedElementDestroyed", [](Scene& s) { s.destroy(*s.findByName("marker")); }},
                      UnmarkedCase{"OverlayHidden", [](Scene& s) { s.findByName("overlay")->setActive(false); }},
                      UnmarkedCase{"LoneCaption",
                                   [](Scene& s) {
                                     // Text is no target by default, so this adds an element to
                                     // the canvas but no hit, and the answer at (900, 300) must
                                     // stay false.
                                     SceneObject& o = s.createObject("caption");
                                     o.node().setParent(&s.findByName("canvas")->node());
                                     o.node().setPosition({900, 300, 0});
                                     o.addComponent<RectNode>();
                                     o.addComponent<Text>().text = "not a target";
                                   }},
                      UnmarkedCase{"CanvasHidden", [](Scene& s) { s.findByName("canvas")->setActive(false); }},
                      UnmarkedCase{"OverlayCanvasRemoved",
                                   [](Scene& s) { s.destroy(*s.findByName("overlay")->getComponent<Canvas>()); }},
                      // A canvas inside the panel: drawn and hit with its outer
                      // canvas, gone with the panel.
                      UnmarkedCase{"NestedCanvas", [](Scene& s) { addNestedCanvas(s); }},
                      UnmarkedCase{"NestedCanvasUnderHiddenPanel",
                                   [](Scene& s) {
                                     addNestedCanvas(s);
                                     s.findByName("panel")->setActive(false);
                                   }},
                      UnmarkedCase{"NestedCanvasOuterRemoved",
                                   [](Scene& s) {
                                     addNestedCanvas(s);
                                     s.destroy(*s.findByName("canvas")->getComponent<Canvas>());
                                   }},
                      UnmarkedCase{"MarkedCoverOverTheButton",
                                   [](Scene& s) {
                                     // The topmost element at (540, 960) now carries the marker
                                     // while the icon, button and panel beneath it do not. The
                                     // answer is still true, so anyHitWithout cannot stop at the
                                     // first hit.
                                     SceneObject& o = s.createObject("markedCover");
                                     o.node().setParent(&s.findByName("overlay")->node());
                                     o.node().setPosition({540, 960, 0});
                                     o.addComponent<RectNode>();
                                     o.addComponent<Image>();
                                     o.addComponent<IgnoreGameUI>();
                                   }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UiTest, AnUnmarkedHitIsFoundOnlyOverUnmarkedElements) {
  const ComponentType& marker = IgnoreGameUI::staticType();
  EXPECT_TRUE(engine->ui().anyHitWithout({540, 960}, marker));
  EXPECT_TRUE(engine->ui().anyHitWithout({540, 1500}, marker));
  EXPECT_FALSE(engine->ui().anyHitWithout({100, 100}, marker));  // the marked image only
  EXPECT_FALSE(engine->ui().anyHitWithout({900, 960}, marker));
  // Another kind as the marker: the marked image counts now.
  EXPECT_TRUE(engine->ui().anyHitWithout({100, 100}, Text::staticType()));
}

// Canvases made and destroyed over a long session (a scene load leaves its
// canvases behind): with no drawing data made, asking whether the pointer is
// over the interface must still let the registry forget them.
TEST_F(UiTest, CanvasesThatComeAndGoLeaveTheRegistryFlatWithoutDrawing) {
  engine->setBuildDrawData(false);
  const size_t before = engine->drawRegistry().canvases.size();
  for (int i = 0; i < 200; ++i) {
    // Each round asks once while the popup lives and once after it is gone, and that second
    // question gives the registry its chance to drop the dead canvas. Keeping them all would end
    // 200 above `before`; the bound leaves room for one not yet dropped.
    SceneObject& popup = object("popup");
    popup.addComponent<Canvas>();
    element("popupImage", popup, {540, 960}, 10, 10).addComponent<Image>();
    frames(1);
    EXPECT_TRUE(engine->ui().anyHitWithout({540, 960}, IgnoreGameUI::staticType()));
    scene().destroy(popup);
    frames(1);
    engine->ui().anyHitWithout({540, 960}, IgnoreGameUI::staticType());
  }
  EXPECT_LE(engine->drawRegistry().canvases.size(), before + 1);
}

TEST_F(UiTest, ElementCentreFindsElementsByName) {
  Vec2 c;
  ASSERT_TRUE(engine->ui().elementCentre("button", c));
  // The centre comes back as the canvas point SetUp gave the button, not as its offset from the
  // panel, which would be (0, 0).
  EXPECT_EQ(c, (Vec2{540, 960}));
  EXPECT_FALSE(engine->ui().elementCentre("logic", c));  // not an interface element
  EXPECT_FALSE(engine->ui().elementCentre("nobody", c));
}

}  // namespace
}  // namespace haul::coretest
