// A rigid body: field description and the calls that act on its Bullet body.
#include "platform/physics/physics_body.h"

#include "platform/frame/engine.h"
#include "platform/physics/physics_world_impl.h"

namespace haul {

HAUL_REGISTER_COMPONENT(PhysicsBody)
void PhysicsBody::describe(TypeBuilder<PhysicsBody>& t) {
  t.field("mass", &PhysicsBody::mass)
      .field("drag", &PhysicsBody::drag)
      .field("angularDrag", &PhysicsBody::angularDrag)
      .field("useGravity", &PhysicsBody::useGravity)
      .field("isKinematic", &PhysicsBody::isKinematic)
      .field("freezePositionX", &PhysicsBody::freezePositionX)
      .field("freezePositionY", &PhysicsBody::freezePositionY)
      .field("freezePositionZ", &PhysicsBody::freezePositionZ)
      .field("freezeRotationX", &PhysicsBody::freezeRotationX)
      .field("freezeRotationY", &PhysicsBody::freezeRotationY)
      .field("freezeRotationZ", &PhysicsBody::freezeRotationZ);
}

void PhysicsBody::onEnable() {
  engine().physics().impl().addBody(*this);
}
void PhysicsBody::onDisable() {
  engine().physics().impl().removeBody(*this);
}

unsigned PhysicsBody::freeze() const {
  return (freezePositionX ? kFreezePositionX : 0u) | (freezePositionY ? kFreezePositionY : 0u) |
         (freezePositionZ ? kFreezePositionZ : 0u) | (freezeRotationX ? kFreezeRotationX : 0u) |
         (freezeRotationY ? kFreezeRotationY : 0u) | (freezeRotationZ ? kFreezeRotationZ : 0u);
}

// Replaces all six flags: kFreezePositionY | kFreezeRotationX (2 | 8 = 10) sets those two and
// clears the other four.
void PhysicsBody::setFreeze(unsigned f) {
  freezePositionX = (f & kFreezePositionX) != 0;
  freezePositionY = (f & kFreezePositionY) != 0;
  freezePositionZ = (f & kFreezePositionZ) != 0;
  freezeRotationX = (f & kFreezeRotationX) != 0;
  freezeRotationY = (f & kFreezeRotationY) != 0;
  freezeRotationZ = (f & kFreezeRotationZ) != 0;
  // With no record only the fields change, and they hold the values until the world next applies
  // them.
  if (rec_) rec_->world->applyBodyProps(*rec_);
}

void PhysicsBody::setKinematic(bool on) {
  isKinematic = on;
  if (rec_) rec_->world->applyBodyProps(*rec_);
}

void PhysicsBody::setUseGravity(bool on) {
  useGravity = on;
  if (rec_) rec_->world->applyBodyProps(*rec_);
}

void PhysicsBody::setMass(float m) {
  mass = m;
  if (rec_) rec_->world->applyBodyProps(*rec_);
}

// Reads Bullet's current value, and gives zero while the body has no record.
Vec3 PhysicsBody::velocity() const {
  return rec_ ? toVec(rec_->rb->getLinearVelocity()) : Vec3{};
}
Vec3 PhysicsBody::angularVelocity() const {
  return rec_ ? toVec(rec_->rb->getAngularVelocity()) : Vec3{};
}

void PhysicsBody::setVelocity(Vec3 v) {
  if (!rec_) return;
  // The fields are public and may have been written directly, so they are applied first; the
  // linear factor read below then matches them.
  rec_->world->applyBodyProps(*rec_);
  btRigidBody& rb = *rec_->rb;
  // The product is per component: a factor of 0 on an axis drops that part of v.
  rb.setLinearVelocity(toBt(v) * rb.getLinearFactor());
  // Bullet does not integrate a sleeping body, so without this the new velocity would not move it.
  rb.activate(true);
}

void PhysicsBody::setAngularVelocity(Vec3 w) {
  if (!rec_) return;
  rec_->world->applyBodyProps(*rec_);
  btRigidBody& rb = *rec_->rb;
  rb.setAngularVelocity(toBt(w) * rb.getAngularFactor());
  rb.activate(true);
}

void PhysicsBody::addForce(Vec3 force) {
  if (!rec_) return;
  rec_->world->applyBodyProps(*rec_);
  rec_->rb->applyCentralForce(toBt(force));
  rec_->rb->activate(true);
}

void PhysicsBody::addForceAtPosition(Vec3 force, Vec3 worldPoint) {
  if (!rec_) return;
  rec_->world->applyBodyProps(*rec_);
  btRigidBody& rb = *rec_->rb;
  // Bullet takes the offset from the centre of mass, in world axes. With all factors 1, a force of
  // (0, 10, 0) applied 2 units along x from the centre adds a torque of 20 about z.
  rb.applyForce(toBt(force), toBt(worldPoint) - rb.getCenterOfMassPosition());
  rb.activate(true);
}

void PhysicsBody::addImpulse(Vec3 impulse) {
  if (!rec_) return;
  // The impulse is divided by the mass at once, so a mass just written to the field must reach
  // Bullet first: an impulse of 6 on mass 2 adds 3 to the velocity.
  rec_->world->applyBodyProps(*rec_);
  rec_->rb->applyCentralImpulse(toBt(impulse));
  rec_->rb->activate(true);
}

void PhysicsBody::addTorque(Vec3 torque) {
  if (!rec_) return;
  rec_->world->applyBodyProps(*rec_);
  rec_->rb->applyTorque(toBt(torque));
  rec_->rb->activate(true);
}

// Goes through the node and not the Bullet body, so it needs no record and moves the node even
// while the component is disabled.
void PhysicsBody::movePosition(Vec3 p) {
  node().setPosition(p);
}
void PhysicsBody::moveRotation(Quat r) {
  node().setRotation(r);
}

bool PhysicsBody::isSleeping() const {
  // A body that is only due to sleep (WANTS_DEACTIVATION) still counts as awake.
  return rec_ && rec_->rb->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace haul
