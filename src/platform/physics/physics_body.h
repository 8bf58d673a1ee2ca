// A rigid body: mass, kinematic and gravity flags, drag, per-axis freezes,
// velocity, forces, impulses and torque.
//
// The body owns the shapes on its object and on descendants that have no
// body of their own (a compound). A dynamic body moves its node after every
// physics step; a kinematic one follows its node (moved by code, a path or a
// tween) and pushes dynamic bodies out of the way. Moving the node of a
// dynamic body by code teleports it, keeping its velocity.
//
// Contract:
// - The fields may be set from files or code at any time; the world applies
//   them before the next physics step, and before any call below.
// - velocity(), addImpulse() and the other calls act on the body at once, so
//   an impulse right after the body was added already counts; they do
//   nothing while the component is disabled or its object inactive.
// - Forces and torques act during the next physics step only.
#pragma once

#include "platform/object/component_type.h"
#include "platform/physics/physics_world.h"

namespace haul {

struct BodyRec;

// Bits for PhysicsBody::setFreeze.
enum Freeze : unsigned {
  kFreezeNone = 0,
  kFreezePositionX = 1u << 0,
  kFreezePositionY = 1u << 1,
  kFreezePositionZ = 1u << 2,
  kFreezeRotationX = 1u << 3,
  kFreezeRotationY = 1u << 4,
  kFreezeRotationZ = 1u << 5,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

class PhysicsBody : public Component {
  HAUL_COMPONENT(PhysicsBody)
 public:
  float mass = 1.0f;
  float drag = 0.0f;          // linear drag: v *= 1 / (1 + drag * dt) per step
  float angularDrag = 0.05f;  // the same for angular velocity
  bool useGravity = true;
  bool isKinematic = false;
  bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

  // Sets all six freeze flags from Freeze bits (the others are cleared).
  void setFreeze(unsigned freezeBits);
  unsigned freeze() const;
  void setKinematic(bool on);
  void setUseGravity(bool on);
  void setMass(float m);

  // World velocity in units per second; angular velocity in radians per second.
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  // A force in newtons through the centre of mass, for the next step.
  void addForce(Vec3 force);
  // A force applied at a world point (adds torque), for the next step.
  void addForceAtPosition(Vec3 force, Vec3 worldPoint);
  // An instantaneous change of momentum: velocity changes by impulse / mass.
  void addImpulse(Vec3 impulse);
  void addTorque(Vec3 torque);
  // Moves the node; a kinematic body gets the velocity of that move in the next step.
  void movePosition(Vec3 worldPosition);
  void moveRotation(Quat worldRotation);
  bool isSleeping() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend struct PhysicsWorld::Impl;
  BodyRec* rec_ = nullptr;
};

}  // namespace haul
