// The ragdoll switch.
#include "effects/ragdoll.h"

#include "platform/animation/animator.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/shape.h"

namespace haul {

// Gathers handles to the character's bodies and shapes once, then flips them together with the
// animator. The animator and the kinematic flag take the opposite of state, while the shapes take
// state itself.
HAUL_REGISTER_COMPONENT(Ragdoll)
void Ragdoll::describe(TypeBuilder<Ragdoll>& t) {
  t.field("animator", &Ragdoll::animator).op("ToggleRagdoll", &Ragdoll::ToggleRagdoll);
}

void Ragdoll::start() {
  ragdollBodies.clear();
  for (PhysicsBody* b : object().getComponentsInChildren<PhysicsBody>()) ragdollBodies.emplace_back(b);
  ragdollColliders.clear();
  for (Shape* s : object().getComponentsInChildren<Shape>()) ragdollColliders.emplace_back(s);
  animator = getComponent<Animator>();
  // Must come last, since the toggle reaches only what the lists and the animator handle already
  // hold.
  ToggleRagdoll(false);
}

void Ragdoll::ToggleRagdoll(bool state) {
  if (Animator* a = animator.get()) a->setEnabled(!state);
  for (const Handle<PhysicsBody>& h : ragdollBodies)
    if (PhysicsBody* b = h.get()) b->setKinematic(!state);
  for (const Handle<Shape>& h : ragdollColliders)
    if (Shape* s = h.get()) s->setEnabled(state);
}

}  // namespace haul
