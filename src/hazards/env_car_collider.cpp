// Arming a roadside machine.
#include "hazards/env_car_collider.h"

#include "core/keys.h"
#include "platform/physics/shape.h"

namespace haul {

// Latches isAct when the truck enters. EnvExcavator polls the flag through its ColliderEx, and
// spawnAmbientCar sets it directly on clones.
HAUL_REGISTER_COMPONENT(EnvCarCollider)
void EnvCarCollider::describe(TypeBuilder<EnvCarCollider>& t) {
  t.field("isAct", &EnvCarCollider::isAct);
}

void EnvCarCollider::onTriggerEnter(Shape& other) {
  if (other.object().compareTag(tags::Truck)) isAct = true;
}

}  // namespace haul
