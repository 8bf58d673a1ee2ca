// A keyboard-driven vehicle rolling on physics wheels: vertical axis for
// motor torque, horizontal for steering, space to brake.
#pragma once

#include <vector>

#include "platform/object/component_type.h"

namespace haul {

class PhysicsWheel;

class WheelMovement : public Component {
  HAUL_COMPONENT(WheelMovement)
 public:
  std::vector<Handle<PhysicsWheel>> wheels;
  Handle<PhysicsWheel> frontLeftWheelCollider, frontRightWheelCollider, rearLeftWheelCollider, rearRightWheelCollider;
  Handle<SceneObject> frontLeftWheelTransform, frontRightWheelTransform, rearLeftWheelTransform,
      rearRightWheelTransform;
  float maxSteeringAngle = 30;
  float motorForce = 50;
  float brakeForce = 0;
  float maxAngle = 30;
  float maxTorque = 300;
  float horizontalInput = 0, verticalInput = 0;
  bool isBreaking = false;

  void start() override;
  void fixedUpdate() override;
};

}  // namespace haul
