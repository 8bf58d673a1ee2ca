// A box. One that fell off the truck after a crash and touches the ground
// is removed and counted off the truck's cargo count.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class PlayerController;

class Cargo : public Component {
  HAUL_COMPONENT(Cargo)
 public:
  void start() override;
  void onCollisionEnter(Shape& other) override;

  // A box riding on the truck stack keeps its trigger shape out of the
  // physics world: nothing reacts to a box on the truck (every hazard and
  // area reacts to the truck's own shapes, tagged "Truck"; the box's own
  // components only to collisions), while 96 trigger boxes moving with the
  // truck would be re-bounded, swept and tested against every trigger on the
  // road at each step. A spilt box (one with a body of its own) is left as
  // it is. Called when the box lands on the stack.
  static void rideOnTruck(SceneObject& box);
  // The box's shape is back when it leaves the truck (it lands on the store
  // stack; a spill turns it back on itself).
  static void leaveTruck(SceneObject& box);

 private:
  Handle<PlayerController> player_;
};

}  // namespace haul
