// An obstacle on an ambient car or machine: the truck touching it ends the
// run, and either spills the truck's cargo (three boxes or more) or shoves
// the truck sideways and knocks the obstacle into the air.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class PlayerController;

class Obstacle : public Component {
  HAUL_COMPONENT(Obstacle)
 public:
  Handle<PlayerController> player;  // found on the first frame
  // How far the trigger's box floats above the vehicle's floor. A trigger
  // that stands on the ground pairs with it at every physics step for
  // nothing (only the truck is looked for, and the truck's box reaches far
  // higher); turned solid, the box reaches down by this much again and stands
  // on the ground as the vehicle's whole box.
  float groundClearance = 0;

  void start() override;
  void onTriggerEnter(Shape& other) override;

 private:
  // The obstacle stops its car and turns solid.
  void stopAndSolidify();
};

}  // namespace haul
