// Registers the physics component types.
#include "platform/physics/register_physics.h"

#include "platform/physics/box_shape.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/sphere_shape.h"

namespace haul {

// Calls staticType() on each physics component for its side effect alone and drops the results.
// registerPlatformComponents reaches these types through this one call, so a new physics component
// gets its line here.
void registerPhysicsComponents() {
  PhysicsBody::staticType();
  BoxShape::staticType();
  SphereShape::staticType();
  CapsuleShape::staticType();
  CharacterMover::staticType();
  PhysicsWheel::staticType();
}

}  // namespace haul
