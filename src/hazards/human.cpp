// Pedestrians walking and being struck.
#include "hazards/human.h"

#include <vector>

#include "core/keys.h"
#include "core/player_controller.h"
#include "core/sound_manager.h"
#include "effects/ragdoll.h"
#include "hazards/cargo_spill.h"
#include "platform/animation/animator.h"
#include "platform/object/scene.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/shape.h"

namespace haul {

// Walks the pedestrian while isAction is set, which a crosswalk slot does, and handles being hit
// by the truck. A hit ends the run by setting the player's state to Died, turns the pedestrian
// into a ragdoll, spills the cargo if there is enough of it and throws the bodies.
HAUL_REGISTER_COMPONENT(Human)
void Human::describe(TypeBuilder<Human>& t) {
  t.field("isAction", &Human::isAction);
}

void Human::start() {
  rb = getComponent<PhysicsBody>();
  player = scene().findObjectOfType<PlayerController>();
}

void Human::update() {
  if (!isAction) return;
  Vec3 p = node().localPosition();
  // Moves along the parent's negative X, not the world's, so turning the parent turns the walking
  // direction.
  node().setLocalPosition(moveTowards(p, p + Vec3::left(), speed * deltaTime()));
}

void Human::onTriggerEnter(Shape& other) {
  SceneObject& truck = other.object();
  if (!truck.compareTag(tags::Truck)) return;
  if (PlayerController* p = player.get()) p->playerstate = PlayerController::PlayerState::Died;
  if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio4, 0.5f);
  isAction = false;
  if (Ragdoll* ragdoll = getComponentInChildren<Ragdoll>()) ragdoll->ToggleRagdoll(true);
  // Must come before the impulses below, since a kinematic body does not react to them.
  if (PhysicsBody* own = rb.get()) own->setKinematic(false);
  PlayerController* carrier = truck.getComponent<PlayerController>();
  // The cargo is read from the object that was hit, not from the player found in start.
  if (carrier && carriesSpillableCargo(*carrier)) {
    holdTruckStack(*carrier);
    releaseCargoBoxes(*this, kPedestrianSpill);
  }
  const Vec3 up = node().up() * 15.0f, right = node().right() * 15.0f;
  for (PhysicsBody* body : object().getComponentsInChildren<PhysicsBody>()) {
    body->addImpulse(up);
    body->addImpulse(right);
  }
  std::vector<SceneObject*> people = scene().findWithTag(tags::Human);
  // Ends the walk animation of every object tagged Human that the scene finds, not just the one
  // struck.
  for (SceneObject* person : people)
    if (Animator* anim = person->getComponentInChildren<Animator>()) anim->setBool("isWalk", false);
}

}  // namespace haul
