// The dynamic on-screen stick under scripted touches: where a drag may
// start, the pad and knob placement, deflection with its dead zone and
// radius, the pointer handlers, and hiding on release or deactivation.
#include "platform/ui/joystick.h"

#include <cmath>
#include <cstdio>

#include "../support/engine_fixture.h"
#include "platform/ui/ui_components.h"

namespace haul::coretest {
namespace {

// Records the pointer handlers with the deflection they saw.
class StickProbe : public DynamicJoystick {
  HAUL_COMPONENT(StickProbe)
 public:
  std::vector<std::string> calls;

 protected:
  void onPointerDown() override { note("down"); }
  void onDrag() override { note("drag"); }
  void onPointerUp() override { note("up"); }

 private:
  void note(const char* what) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %.3f %.3f", what, Horizontal(), Vertical());
    calls.push_back(buf);
  }
};
HAUL_REGISTER_COMPONENT(StickProbe)
void StickProbe::describe(TypeBuilder<StickProbe>&) {}

using Calls = std::vector<std::string>;

class JoystickTest : public EngineTest {
 protected:
  // canvas
  //   stick   area 600x800 with its centre at (300, 400): x 0..600, y 0..800
  //     pad   240x240 round image
  //       knob  100x100 round image
  //     help  a button inside the area (x 450..550, y 650..750)
  //   zone    the right half of the screen below y 800 (x 540..1080), no image
  void SetUp() override {
    canvas = &object("canvas");
    canvas->addComponent<Canvas>();
    SceneObject& s = element("stick", *canvas, {300, 400}, 600, 800);
    stick = &s.addComponent<StickProbe>();
    pad = &element("pad", s, {300, 400}, 240, 240);
    pad->addComponent<Image>().round = true;
    knob = &element("knob", *pad, {300, 400}, 100, 100);
    knob->addComponent<Image>().round = true;
    SceneObject& help = element("help", s, {500, 700}, 100, 100);
    help.addComponent<Image>();
    help.addComponent<Button>();
    zone = &element("zone", *canvas, {810, 400}, 540, 800);
    stick->pad = pad;
    stick->knob = knob;
    stick->zone = zone;
    stick->radius = 120;
    stick->deadZone = 0.1f;
    frames(1);
  }
  SceneObject& element(const std::string& name, SceneObject& parent, Vec2 centre, float w, float h) {
    SceneObject& o = object(name);
    o.node().setParent(&parent.node());
    o.node().setPosition({centre.x, centre.y, 0});
    RectNode& r = o.addComponent<RectNode>();
    r.width = w;
    r.height = h;
    return o;
  }
  void down(Vec2 p) {
    engine->input().setPointerPosition(p);
    engine->input().setPointerDown(true);
    frames(1);
  }
  void move(Vec2 p) {
    engine->input().setPointerPosition(p);
    frames(1);
  }
  void up() {
    engine->input().setPointerDown(false);
    frames(1);
  }
  static Vec2 at(const SceneObject* o) { return {o->node().position().x, o->node().position().y}; }
  // Round images drawn this frame, by their centres.
  std::vector<Vec2> drawnRound() const {
    std::vector<Vec2> out;
    for (const UiItem& i : engine->uiList().items)
      if (i.kind == UiKind::Image && i.round) out.push_back({i.x + i.w / 2, i.y + i.h / 2});
    return out;
  }
  SceneObject *canvas, *pad, *knob, *zone;
  StickProbe* stick;
};

TEST_F(JoystickTest, PadAppearsUnderTheFingerAndTheKnobFollowsWithinTheRadius) {
  EXPECT_FALSE(pad->activeSelf()) << "hidden until touched";
  EXPECT_TRUE(drawnRound().empty());

  down({200, 300});
  EXPECT_TRUE(stick->isDragging());
  EXPECT_TRUE(pad->activeInHierarchy());
  EXPECT_EQ(at(pad), Vec2(200, 300));
  EXPECT_EQ(at(knob), Vec2(200, 300));
  EXPECT_EQ(drawnRound(), (std::vector<Vec2>{{200, 300}, {200, 300}})) << "drawn as interface images";

  move({260, 300});  // half the radius to the right
  EXPECT_FLOAT_EQ(stick->Horizontal(), 0.5f);
  EXPECT_FLOAT_EQ(stick->Vertical(), 0.0f);
  EXPECT_EQ(at(knob), Vec2(260, 300));

  move({200 - 300, 300 - 400});  // far outside the area, down-left: clamped to the rim
  float h = stick->Horizontal(), v = stick->Vertical();
  EXPECT_NEAR(std::sqrt(h * h + v * v), 1.0f, 1e-5f);
  EXPECT_NEAR(h, -0.6f, 1e-5f);
  EXPECT_NEAR(v, -0.8f, 1e-5f);
  EXPECT_NEAR(at(knob).x, 200 - 72, 1e-3f);
  EXPECT_NEAR(at(knob).y, 300 - 96, 1e-3f);
  EXPECT_EQ(at(pad), Vec2(200, 300)) << "the pad stays where the finger went down";

  up();
  EXPECT_FALSE(stick->isDragging());
  EXPECT_EQ(stick->Direction(), Vec2());
  EXPECT_FALSE(pad->activeSelf());
  EXPECT_FALSE(knob->activeSelf());
  frames(1);
  EXPECT_TRUE(drawnRound().empty());
}

TEST_F(JoystickTest, DeadZoneReadsZeroAndBeyondItTheOffsetIsNotRescaled) {
  struct Case {
    float dx;
    float expected;
  } cases[] = {{0, 0}, {11.9f, 0}, {12.5f, 12.5f / 120}, {60, 0.5f}, {120, 1}, {240, 1}, {-30, -0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    down({300, 400});
    move({300 + c.dx, 400});
    EXPECT_NEAR(stick->Horizontal(), c.expected, 1e-6f);
    EXPECT_EQ(stick->Vertical(), 0.0f);
    up();
  }
}

TEST_F(JoystickTest, WhereATouchMayStart) {
  struct Case {
    const char* what;
    Vec2 p;
    bool starts;
  } cases[] = {
      {"inside the area", {100, 100}, true},
      {"inside the zone", {900, 200}, true},
      {"above both", {300, 1500}, false},
      {"on a button inside the area", {500, 700}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    down(c.p);
    EXPECT_EQ(stick->isDragging(), c.starts);
    EXPECT_EQ(pad->activeSelf(), c.starts);
    if (c.starts) {
      EXPECT_EQ(at(pad), c.p);
    }
    up();
  }

  // Only the touch's beginning counts: moving into the area later starts nothing.
  down({300, 1500});
  move({100, 100});
  EXPECT_FALSE(stick->isDragging());
  up();

  // No rectangle and no zone: the whole screen starts it.
  stick->zone.reset();
  scene().destroy(*stick->object().getComponent<RectNode>());
  frames(1);
  down({1000, 1800});
  EXPECT_TRUE(stick->isDragging());
  up();
}

TEST_F(JoystickTest, HandlersRunAfterTheDeflectionIsSetAndOnlyWhenTheFingerMoves) {
  down({300, 400});
  move({360, 400});
  frames(2);  // held still: no drag reports
  move({300, 460});
  up();
  EXPECT_EQ(stick->calls, (Calls{"down 0.000 0.000", "drag 0.500 0.000", "drag 0.000 0.500", "up 0.000 0.000"}));
}

TEST_F(JoystickTest, DeactivatingTheStickMidDragEndsTheDrag) {
  down({300, 400});
  move({360, 400});
  stick->object().setActive(false);
  EXPECT_FALSE(stick->isDragging());
  EXPECT_EQ(stick->Horizontal(), 0.0f);
  EXPECT_EQ(stick->calls.back(), "up 0.000 0.000");
  move({420, 400});
  stick->object().setActive(true);
  move({480, 400});
  EXPECT_FALSE(stick->isDragging()) << "the touch that outlived the stick is not picked up again";
  EXPECT_FALSE(pad->activeSelf());
  up();
  down({300, 400});
  EXPECT_TRUE(stick->isDragging());
  up();
  EXPECT_EQ(stick->calls.size(), 5u);
}

}  // namespace
}  // namespace haul::coretest
