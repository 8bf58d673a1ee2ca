// Body tilt.
#include "truck/vehicle_rotation.h"

#include "core/player_controller.h"
#include "core/pose_if_changed.h"
#include "platform/input/input.h"
#include "platform/object/scene.h"

namespace haul {

HAUL_REGISTER_COMPONENT(VehicleRotation)
void VehicleRotation::describe(TypeBuilder<VehicleRotation>& t) {
  t.field("player", &VehicleRotation::player).field("_rotationSpeed", &VehicleRotation::_rotationSpeed);
}

void VehicleRotation::start() {
  player = scene().findObjectOfType<PlayerController>();
}

// The body mostly stays level, so most of these writes would repeat its
// rotation: they are skipped then (the body carries the truck's models).
void VehicleRotation::update() {
  using S = PlayerController::PlayerState;
  PlayerController* p = player.get();
  if (!p) return;
  if (p->playerstate == S::Playing && input().touchCount() > 0) {
    const Touch& t = input().getTouch(0);
    float dx = t.deltaPosition.x;
    float d = clamp(dx, -30.0f, 30.0f);
    float s = _rotationSpeed;
    // The angles are worked out only for a swipe wide enough to lean into.
    if (dx > 25 || dx < -25) {
      Vec3 e = node().localEulerAngles();
      setLocalRotationIfChanged(node(), Quat::euler(e.x * s, d * s, e.z * s));
    }
    if (t.phase == TouchPhase::Ended) setLocalRotationIfChanged(node(), Quat::identity());
    if (dx == 0) setLocalRotationIfChanged(node(), slerp(node().localRotation(), Quat::identity(), deltaTime() * 0.5f));
  }
  if (p->playerstate == S::PreFinish) setLocalRotationIfChanged(node(), Quat::identity());
  if (p->playerstate == S::Finish) setLocalRotationIfChanged(node(), Quat::identity());
}

}  // namespace haul
