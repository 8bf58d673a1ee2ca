// A physics wheel: a ray-cast wheel with suspension, steering, motor and brake.
//
// The node is the suspension's top; the wheel hangs along the node's -y.
// Under a dynamic body the wheel casts a ray to the ground every physics step
// and pushes the body with its spring, motor, brake and side grip. Under a
// kinematic body (or none) nothing is simulated: the wheel sits at its node
// and only steers and rolls with the node's motion.
//
// Contract: fields may be set at any time (steerAngle usually every step);
// worldPose() may be called from any callback and reflects the node as it is
// then, the suspension and spin as of the last physics step.
#pragma once

#include "platform/object/component_type.h"
#include "platform/physics/physics_world.h"

namespace haul {

class PhysicsWheel : public Component {
  HAUL_COMPONENT(PhysicsWheel)
 public:
  float radius = 0.5f;
  float suspensionDistance = 0.3f;  // travel of the wheel below its node
  float spring = 35000.0f;          // newtons per unit of compression
  float damper = 4500.0f;           // newtons per unit per second of compression speed
  float steerAngle = 0.0f;          // degrees about the node's up axis
  float motorTorque = 0.0f;         // newton metres; pushes the body forward
  float brakeTorque = 0.0f;         // newton metres; slows the wheel's rolling

  // The wheel's world centre and rotation: node rotation, then steering about
  // local up, then spin about local right.
  void worldPose(Vec3& pos, Quat& rot) const;
  bool isGrounded() const { return grounded_; }
  // Rolling speed in revolutions per minute.
  float rpm() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend struct PhysicsWorld::Impl;
  bool registered_ = false;
  bool grounded_ = false;
  bool hasPrev_ = false;
  float travel_ = 0;        // node to wheel centre along -up
  float compression_ = 0;   // suspensionDistance - travel
  float spin_ = 0;          // radians
  float angularSpeed_ = 0;  // radians per second
  Vec3 prevPos_;
};

}  // namespace haul
