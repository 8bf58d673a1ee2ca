// One-finger driving: holding speeds the truck up along its path, lifting
// brakes it with lamps and sound; a swipe steers the front wheels; the
// gauge follows the stored "Fill".
#pragma once

#include "core/keys.h"
#include "platform/object/component_type.h"
#include "platform/routine/routine.h"
#include "platform/store/store.h"

namespace haul {

class PlayerController;
class PathFollower;
class PhysicsWheel;

class CarController : public Component {
  HAUL_COMPONENT(CarController)
 public:
  float breakForce = 0;  // the throttle accumulator; path speed = breakForce / 200
  float elapsed = 0;
  float currentSteerAngle = 0;
  Handle<PlayerController> player;
  Handle<PathFollower> pathFollower;
  Handle<PhysicsWheel> frontLeftWheelCollider, frontRightWheelCollider, rearLeftWheelCollider, rearRightWheelCollider;
  Handle<SceneObject> frontLeftWheelTransform, frontRightWheeTransform, rearLeftWheelTransform, rearRightWheelTransform;

  void start() override;
  void fixedUpdate() override;
  void update() override;

 private:
  void setLamps(Color c);
  void copyWheelPoses();
  Routine unlockBrakeSound();

  // Read and written every frame of a run: found once in the store (see Store::Key).
  const Store::Key fill_{keys::Fill};
};

// Copies a physics wheel's world pose onto its visible model.
void copyWheelPose(PhysicsWheel* wheel, SceneObject* model);

}  // namespace haul
