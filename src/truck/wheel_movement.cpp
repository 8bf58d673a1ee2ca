// Keyboard driving on physics wheels.
#include "truck/wheel_movement.h"

#include "core/check_rules.h"
#include "platform/input/input.h"
#include "platform/physics/physics_wheel.h"
#include "truck/car_controller.h"

namespace haul {

namespace {

// Keyboard driving puts torque, brakes and steering on the four wheels.
void checkWheelMovement(const WheelMovement& w, CheckContext& ctx) {
  using checks::required;
  // Only the physics wheels are required. A missing model passes, because copyWheelPose returns
  // early when either side is null.
  required(ctx, "frontLeftWheelCollider", w.frontLeftWheelCollider, "the front left physics wheel");
  required(ctx, "frontRightWheelCollider", w.frontRightWheelCollider, "the front right physics wheel");
  required(ctx, "rearLeftWheelCollider", w.rearLeftWheelCollider, "the rear left physics wheel");
  required(ctx, "rearRightWheelCollider", w.rearRightWheelCollider, "the rear right physics wheel");
}

}  // namespace

HAUL_REGISTER_COMPONENT(WheelMovement)
void WheelMovement::describe(TypeBuilder<WheelMovement>& t) {
  t.field("frontLeftWheelCollider", &WheelMovement::frontLeftWheelCollider)
      .field("frontRightWheelCollider", &WheelMovement::frontRightWheelCollider)
      .field("rearLeftWheelCollider", &WheelMovement::rearLeftWheelCollider)
      .field("rearRightWheelCollider", &WheelMovement::rearRightWheelCollider)
      .field("frontLeftWheelTransform", &WheelMovement::frontLeftWheelTransform)
      .field("frontRightWheelTransform", &WheelMovement::frontRightWheelTransform)
      .field("rearLeftWheelTransform", &WheelMovement::rearLeftWheelTransform)
      .field("rearRightWheelTransform", &WheelMovement::rearRightWheelTransform)
      .field("maxSteeringAngle", &WheelMovement::maxSteeringAngle)
      .field("motorForce", &WheelMovement::motorForce)
      .field("brakeForce", &WheelMovement::brakeForce)
      .field("maxAngle", &WheelMovement::maxAngle)
      .field("maxTorque", &WheelMovement::maxTorque)
      .check(&checkWheelMovement);
}

void WheelMovement::start() {
  // Clearing first keeps a repeated start from listing a wheel twice.
  wheels.clear();
  for (PhysicsWheel* w : object().getComponentsInChildren<PhysicsWheel>()) wheels.push_back(w);
}

// Samples the keyboard, writes motor, brake and steering values to the wheels, then copies the
// wheel poses to the models. Handles are tested one by one, so a missing wheel is skipped while
// the others still get their values.
void WheelMovement::fixedUpdate() {
  horizontalInput = input().getAxis("Horizontal");
  verticalInput = input().getAxis("Vertical");
  isBreaking = input().getKey("Space");
  // Front-wheel drive: with the default motorForce of 50, an axis value of 0.5 gives each front
  // wheel a torque of 25.
  for (auto* w : {frontLeftWheelCollider.get(), frontRightWheelCollider.get()})
    if (w) w->motorTorque = motorForce * verticalInput;
  // Set anew in every step, so an authored value lasts only until the first one. Writing 0 while
  // space is up is what releases the brakes.
  brakeForce = isBreaking ? 3000.0f : 0.0f;
  // Braking reaches the rear wheels too, and it does not cut the motor torque set above.
  for (auto* w : {frontLeftWheelCollider.get(), frontRightWheelCollider.get(), rearLeftWheelCollider.get(),
                  rearRightWheelCollider.get()})
    if (w) w->brakeTorque = brakeForce;
  // With the default maximum of 30, an axis value of -0.5 steers to -15.
  for (auto* w : {frontLeftWheelCollider.get(), frontRightWheelCollider.get()})
    if (w) w->steerAngle = maxSteeringAngle * horizontalInput;
  copyWheelPose(frontLeftWheelCollider.get(), frontLeftWheelTransform.get());
  copyWheelPose(frontRightWheelCollider.get(), frontRightWheelTransform.get());
  copyWheelPose(rearLeftWheelCollider.get(), rearLeftWheelTransform.get());
  copyWheelPose(rearRightWheelCollider.get(), rearRightWheelTransform.get());
}

}  // namespace haul
