// Switches a character between animation (bodies kinematic, collision shapes
// off) and loose physics (animation off, bodies dynamic, shapes on).
#pragma once

#include <vector>

#include "platform/object/component_type.h"

namespace haul {

class Animator;
class PhysicsBody;
class Shape;

class Ragdoll : public Component {
  HAUL_COMPONENT(Ragdoll)
 public:
  // true: limp; false: back under animation. Acts on what the first frame collected.
  void ToggleRagdoll(bool state);

  // First frame: collects bodies and shapes of this object and its active
  // descendants, takes the animator on this object, then animates.
  void start() override;

 private:
  Handle<Animator> animator;  // replaced on the first frame
  std::vector<Handle<PhysicsBody>> ragdollBodies;
  std::vector<Handle<Shape>> ragdollColliders;
};

}  // namespace haul
