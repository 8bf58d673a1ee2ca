// Body tilt.
#include "truck/vehicle_rotation.h"

#include "core/player_controller.h"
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

void VehicleRotation::update() {
  using S = PlayerController::PlayerState;
  PlayerController* p = player.get();
  if (!p) return;
  if (p->playerstate == S::Playing && input().touchCount() > 0) {
    const Touch& t = input().getTouch(0);
    float dx = t.deltaPosition.x;
    Vec3 e = node().localEulerAngles();
    float d = clamp(dx, -30.0f, 30.0f);
    float s = _rotationSpeed;
    if (dx > 25 || dx < -25) node().setLocalRotation(Quat::euler(e.x * s, d * s, e.z * s));
    if (t.phase == TouchPhase::Ended) node().setLocalRotation(Quat::identity());
    if (dx == 0) node().setLocalRotation(slerp(node().localRotation(), Quat::identity(), deltaTime() * 0.5f));
  }
  if (p->playerstate == S::PreFinish) node().setLocalRotation(Quat::identity());
  if (p->playerstate == S::Finish) node().setLocalRotation(Quat::identity());
}

}  // namespace haul
