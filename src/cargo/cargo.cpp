// Boxes that fall to the ground.
#include "cargo/cargo.h"

#include "core/keys.h"
#include "core/player_controller.h"
#include "platform/object/scene.h"
#include "platform/physics/shape.h"

namespace haul {

HAUL_REGISTER_COMPONENT(Cargo)
void Cargo::describe(TypeBuilder<Cargo>&) {}

void Cargo::start() {
  player_ = scene().findObjectOfType<PlayerController>();
}

void Cargo::onCollisionEnter(Shape& other) {
  if (isPendingDestroy() || !other.object().compareTag(tags::Ground)) return;
  if (PlayerController* p = player_.get()) p->cargoCount -= 1;
  scene().destroy(object());
}

}  // namespace haul
