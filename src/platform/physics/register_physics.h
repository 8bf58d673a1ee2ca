// Registers the physics component types (so scene files can name them).
#pragma once

namespace haul {

// Makes BoxShape, SphereShape, CapsuleShape, PhysicsBody, CharacterMover and
// PhysicsWheel known to the component registry. Idempotent; call once at start.
void registerPhysicsComponents();

}  // namespace haul
