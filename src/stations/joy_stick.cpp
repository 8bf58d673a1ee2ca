// The walker stick's move vector and animation switches.
#include "stations/joy_stick.h"

#include <cmath>

#include "core/player_controller.h"
#include "core/text_format.h"
#include "platform/animation/animator.h"
#include "platform/object/scene.h"
#include "stations/player_rotation.h"

namespace haul {

namespace {

// Turns stick drags into a flat direction and into flags on the walker's animator. Both handlers
// read the handles that start looked up, and either may be empty by then. A drag updates the
// direction in every game state but sets flags only while playing; a release does not ask for the
// state. The value of isHold at that moment picks the carrying flags or the walking one.
void checkJoyStick(const JoyStick& j, CheckContext& ctx) {
  if (!j.pad) ctx.problem("pad", "the stick's pad is missing (it shows where the finger went down)");
  if (!j.knob) ctx.problem("knob", "the stick's knob is missing (it shows the deflection)");
  if (!(j.radius > 0))
    ctx.problem("radius", "the knob's travel must be above 0 (it is " + shortestFloat(j.radius) + ")");
  if (!(j.deadZone >= 0 && j.deadZone < 1))
    ctx.problem("deadZone", "must be from 0 up to (not including) 1 (it is " + shortestFloat(j.deadZone) + ")");
}

}  // namespace

HAUL_REGISTER_COMPONENT(JoyStick)
void JoyStick::describe(TypeBuilder<JoyStick>& t) {
  t.field("pad", &JoyStick::pad)
      .field("knob", &JoyStick::knob)
      .field("zone", &JoyStick::zone)
      .field("radius", &JoyStick::radius)
      .field("deadZone", &JoyStick::deadZone)
      .field("moveVector", &JoyStick::moveVector)
      .check(&checkJoyStick);
}

void JoyStick::start() {
  DynamicJoystick::start();
  player = scene().findObjectOfType<PlayerController>();
  walker = scene().findObjectOfType<PlayerRotation>();
}

void JoyStick::onDrag() {
  float h = Horizontal(), v = Vertical();
  moveVector = normalize(Vec3{h, 0, v});
  PlayerController* p = player.get();
  if (!p || p->playerstate != PlayerController::PlayerState::Playing) return;
  // One axis beyond the threshold is enough. With h 0.04 and v 0.03 no flag changes, yet
  // moveVector is already (0.8, 0, 0.6).
  if (std::fabs(h) <= kWalkThreshold && std::fabs(v) <= kWalkThreshold) return;
  PlayerRotation* w = walker.get();
  Animator* a = w ? w->anim.get() : nullptr;
  if (!a) return;
  if (p->isHold) {
    // Cleared first so that the two carrying flags are not both set.
    a->setBool("isIdleTrans", false);
    a->setBool("isTransport", true);
  } else {
    a->setBool("isWalk", true);
  }
}

void JoyStick::onPointerUp() {
  // Reset before the lookups, so the direction is cleared even without an animator.
  moveVector = Vec3::zero();
  PlayerController* p = player.get();
  PlayerRotation* w = walker.get();
  Animator* a = w ? w->anim.get() : nullptr;
  if (!a) return;
  // A missing player is handled as not holding, so isWalk is still cleared.
  if (p && p->isHold) {
    a->setBool("isTransport", false);
    a->setBool("isIdleTrans", true);
  } else {
    a->setBool("isWalk", false);
  }
}

}  // namespace haul
