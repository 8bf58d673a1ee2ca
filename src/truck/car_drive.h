// Keyboard free drive on a physics body: W/S thrust, A/D turning torque,
// sideways slide removed, extra downward force.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class PhysicsBody;

class CarDrive : public Component {
  HAUL_COMPONENT(CarDrive)
 public:
  float speed = 0;
  float turnSpeed = 0;
  float gravityMultiplier = 0;
  Handle<PhysicsBody> rb;
  void start() override;
  void fixedUpdate() override;
};

}  // namespace haul
