// Boxes that fall to the ground.
#include "cargo/cargo.h"

#include "core/keys.h"
#include "core/player_controller.h"
#include "platform/object/scene.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"

namespace haul {

// Removes a box that hits the ground, taking it off the truck's count, and switches a box's shape
// off and on around its ride.
HAUL_REGISTER_COMPONENT(Cargo)
void Cargo::describe(TypeBuilder<Cargo>&) {}

void Cargo::start() {
  player_ = scene().findObjectOfType<PlayerController>();
}

void Cargo::onCollisionEnter(Shape& other) {
  // A box can touch several ground shapes before its removal takes effect; the pending test keeps
  // it from being counted off twice.
  if (isPendingDestroy() || !other.object().compareTag(tags::Ground)) return;
  if (PlayerController* p = player_.get()) p->cargoCount -= 1;
  scene().destroy(object());
}

void Cargo::rideOnTruck(SceneObject& box) {
  if (box.getComponent<PhysicsBody>()) return;
  if (BoxShape* shape = box.getComponent<BoxShape>(); shape && shape->isTrigger) shape->setEnabled(false);
}

void Cargo::leaveTruck(SceneObject& box) {
  if (BoxShape* shape = box.getComponent<BoxShape>()) shape->setEnabled(true);
}

}  // namespace haul
