// The dynamic on-screen stick: touch 0 places the pad, drags the knob, and lifts it away.
#include "platform/ui/joystick.h"

#include "platform/frame/engine.h"
#include "platform/input/input.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"

namespace haul {

// Turns touch 0 into a deflection held in input_. While no drag runs, update() asks startsDrag()
// about each new touch; once one is accepted, dragging_ sends later frames to follow() or
// release(). centre_ is set once per drag, and every deflection is measured from it. The subclass
// hooks run after the state they read has been set.
HAUL_REGISTER_COMPONENT(DynamicJoystick)
void DynamicJoystick::describe(TypeBuilder<DynamicJoystick>& t) {
  t.field("pad", &DynamicJoystick::pad)
      .field("knob", &DynamicJoystick::knob)
      .field("zone", &DynamicJoystick::zone)
      .field("radius", &DynamicJoystick::radius)
      .field("deadZone", &DynamicJoystick::deadZone);
}

namespace {

bool inRect(const SceneObject* o, Vec2 p) {
  // A null or inactive object counts as a miss, so startsDrag() can pass an unset zone straight
  // in.
  if (!o || !o->activeInHierarchy()) return false;
  const RectNode* r = o->getComponent<RectNode>();
  return r && r->contains(p);
}

bool isPartOf(const SceneObject& o, const SceneObject& root) {
  return &o == &root || o.node().isChildOf(root.node());
}

}  // namespace

void DynamicJoystick::start() {
  if (!dragging_) showPad(false);
}

void DynamicJoystick::showPad(bool on) {
  if (SceneObject* p = pad.get()) p->setActive(on);
  if (SceneObject* k = knob.get()) k->setActive(on);
}

bool DynamicJoystick::startsDrag(Vec2 p) const {
  const SceneObject* z = zone.get();
  const bool hasArea = getComponent<RectNode>() != nullptr;
  if (!hasArea && !z) {
    // No area given: the whole screen.
  } else if (!(hasArea && inRect(&object(), p)) && !inRect(z, p)) {
    return false;
  }
  // A touch meant for a button is not the stick's (even a button inside its area).
  const SceneObject* padObj = pad.get();
  const SceneObject* knobObj = knob.get();
  for (SceneObject* hit : engine().ui().raycastAll(p)) {
    if (hit == &object() || hit == z || (padObj && isPartOf(*hit, *padObj)) || (knobObj && isPartOf(*hit, *knobObj)))
      continue;
    // The hit may be a label or image inside a button, so its parents are searched too. A button
    // that refuses taps still blocks the drag.
    for (SceneObject* o = hit; o; o = o->node().parent() ? &o->node().parent()->object() : nullptr)
      if (o->getComponent<Button>()) return false;
    break;  // only the topmost foreign element decides
  }
  return true;
}

void DynamicJoystick::follow(Vec2 p) {
  Vec2 v{};
  if (radius > 0) {
    v = (p - centre_) * (1.0f / radius);
    float len = std::sqrt(v.x * v.x + v.y * v.y);
    if (len > 1) v = v * (1.0f / len);
    // The dead zone zeroes only input_, not v, so the knob still moves: with radius 120, 6 pixels
    // give 0.05 and read as 0, 60 give 0.5, and 180 give 1.5, cut to 1.
    input_ = len < deadZone ? Vec2{} : v;
  } else {
    input_ = {};
  }
  if (SceneObject* k = knob.get()) {
    Vec2 at = centre_ + v * radius;
    k->node().setPosition({at.x, at.y, k->node().position().z});
  }
}

void DynamicJoystick::update() {
  Input& in = input();
  if (!dragging_) {
    if (!in.touchBegan() || !startsDrag(in.getTouch(0).position)) return;
    dragging_ = true;
    centre_ = in.getTouch(0).position;
    if (SceneObject* p = pad.get()) p->node().setPosition({centre_.x, centre_.y, p->node().position().z});
    showPad(true);
    // Comes after the pad has moved, because a knob that is the pad's child is carried along with
    // it.
    follow(centre_);
    onPointerDown();
    return;
  }
  if (in.touchCount() == 0) {
    release();
    return;
  }
  const Touch& t = in.getTouch(0);
  if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
    release();
  } else if (t.phase == TouchPhase::Moved) {
    follow(t.position);
    onDrag();
  }
}

// Clears the state before the hook, so onPointerUp() reads a zero deflection and isDragging() as
// false.
void DynamicJoystick::release() {
  dragging_ = false;
  input_ = {};
  showPad(false);
  onPointerUp();
}

void DynamicJoystick::onDisable() {
  if (!dragging_) return;
  if (isPendingDestroy()) {
    // Going away with its scene or object: nothing else to tell.
    dragging_ = false;
    input_ = {};
    return;
  }
  release();
}

}  // namespace haul
