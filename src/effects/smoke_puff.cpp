// Smoke puffs: gone after their lifetime.
#include "effects/smoke_puff.h"

#include "platform/object/scene.h"

namespace haul {

HAUL_REGISTER_COMPONENT(SmokePuff)
void SmokePuff::describe(TypeBuilder<SmokePuff>& t) {
  t.field("lifetime", &SmokePuff::lifetime);
}

void SmokePuff::update() {
  age_ += deltaTime();
  if (age_ >= lifetime) scene().destroy(object());
}

}  // namespace haul
