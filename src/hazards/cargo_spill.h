// The truck's cargo spilling when it hits a pedestrian or an obstacle: every
// box on the truck gets a body of its own, a small push and, 5 s later, is
// pinned where it fell; the truck's stack is held in place.
#pragma once

#include "platform/routine/routine.h"

namespace haul {

class Component;
class PhysicsBody;
class PlayerController;

// How the boxes are released.
struct CargoSpill {
  float mass;
  bool freezeZ;  // only the position along Z is frozen
};
// Pedestrian variant: heavy boxes, no freeze.
inline constexpr CargoSpill kPedestrianSpill{100.0f, false};
// Obstacle variant: lighter boxes that stay in the road's plane.
inline constexpr CargoSpill kObstacleSpill{10.0f, true};

// More than two boxes on the truck's cargo point: a strike spills them.
bool carriesSpillableCargo(const PlayerController& truck);

// For every object tagged "CargoOnTruck": its box shape turns solid, it gets
// (or keeps) a physics body with the variant's mass and freeze, receives an
// impulse of 0.1 along world up, then 0.1 along world right, and a routine
// owned by `owner` makes that body kinematic 5 s later. A box that already
// has a body (spilt before) reuses it: an object holds one body.
void releaseCargoBoxes(Component& owner, const CargoSpill& spill);

// The truck's cargo point body becomes kinematic; its stack balance body
// loses gravity, then becomes kinematic.
void holdTruckStack(const PlayerController& truck);

// Makes a body kinematic after `seconds` (nothing when it is gone by then).
Routine kinematicAfter(Handle<PhysicsBody> body, float seconds);

}  // namespace haul
