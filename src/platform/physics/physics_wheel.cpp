// Physics wheels: a suspension ray per wheel, spring, motor, brake and side
// grip as forces on a dynamic body; steering and spin for the pose.
#include "platform/physics/physics_wheel.h"

#include "platform/frame/engine.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world_impl.h"

namespace haul {

HAUL_REGISTER_COMPONENT(PhysicsWheel)
void PhysicsWheel::describe(TypeBuilder<PhysicsWheel>& t) {
  t.field("radius", &PhysicsWheel::radius)
      .field("suspensionDistance", &PhysicsWheel::suspensionDistance)
      .field("spring", &PhysicsWheel::spring)
      .field("damper", &PhysicsWheel::damper)
      .field("steerAngle", &PhysicsWheel::steerAngle)
      .field("motorTorque", &PhysicsWheel::motorTorque)
      .field("brakeTorque", &PhysicsWheel::brakeTorque);
}

void PhysicsWheel::onEnable() {
  engine().physics().impl().addWheel(*this);
}
void PhysicsWheel::onDisable() {
  engine().physics().impl().removeWheel(*this);
}

void PhysicsWheel::worldPose(Vec3& pos, Quat& rot) const {
  const Quat nq = node().rotation();
  pos = node().position() - nq.rotate(Vec3::up()) * travel_;
  rot = nq * Quat::axisAngle(Vec3::up(), steerAngle) * Quat::axisAngle(Vec3::right(), spin_ * kRadToDeg);
}

float PhysicsWheel::rpm() const {
  return angularSpeed_ * 60.0f / (2.0f * kPi);
}

void PhysicsWorld::Impl::applyWheels(float dt) {
  if (wheels_.empty()) return;
  // Wheels per body share its weight for the grip limits.
  std::vector<std::pair<PhysicsWheel*, BodyRec*>> active;
  active.reserve(wheels_.size());
  for (PhysicsWheel* w : wheels_) {
    BodyRec* b = findOwner(w->node());
    active.emplace_back(w, b && !b->kinematic ? b : nullptr);
  }
  for (auto& [w, b] : active) {
    if (!b) {
      w->travel_ = 0;
      w->compression_ = 0;
      w->grounded_ = false;
      continue;
    }
    int count = 0;
    for (auto& [ow, ob] : active) count += ob == b ? 1 : 0;
    Pose p;
    composeUp(&w->node(), nullptr, Vec3{}, p);
    const Vec3 up = p.q.rotate(Vec3::up());
    const float susp = std::max(w->suspensionDistance, 0.0f);
    const float r = std::max(w->radius, 1e-3f);
    RaycastHit hit;
    if (!raycast(p.p, -up, susp + r, ~0u, b, false, &hit)) {
      w->grounded_ = false;
      w->travel_ = susp;
      w->compression_ = 0;
      continue;
    }
    const float travel = clamp(hit.distance - r, 0.0f, susp);
    const float comp = susp - travel;
    w->travel_ = travel;
    w->compression_ = comp;
    w->grounded_ = true;

    btRigidBody& rb = *b->rb;
    const Vec3 n = hit.normal;
    const btVector3 at = toBt(hit.point);
    const btVector3 rel = at - rb.getCenterOfMassPosition();
    const Vec3 v = toVec(rb.getVelocityInLocalPoint(rel));
    const float share = b->mass / static_cast<float>(count);
    // Explicit springs are stable only up to k dt^2 / m < 1 and c dt / m < 1:
    // stiffer settings are softened to what the fixed step can carry.
    const float k = std::min(w->spring, 0.5f * share / (dt * dt));
    const float c = std::min(w->damper, 0.5f * share / dt);
    const float compSpeed = -dot(v, n);
    const float load = std::max(0.0f, k * comp + c * compSpeed);

    const Vec3 steered = (p.q * Quat::axisAngle(Vec3::up(), w->steerAngle)).rotate(Vec3::forward());
    const Vec3 fwd = normalize(steered - n * dot(steered, n));
    const Vec3 side = normalize(cross(n, fwd));
    const float vf = dot(v, fwd), vs = dot(v, side);
    // Forces that would cancel the contact point's motion in one step, with the
    // mass the point really has (rotation included), shared by the wheels.
    const float gain = 0.5f / static_cast<float>(count);
    const float massF = 1.0f / std::max(rb.computeImpulseDenominator(at, toBt(fwd)), 1e-6f);
    const float massS = 1.0f / std::max(rb.computeImpulseDenominator(at, toBt(side)), 1e-6f);
    float fx = w->motorTorque / r;
    const float brake = std::max(w->brakeTorque, 0.0f) / r;
    if (brake > 0) fx -= std::copysign(std::min(brake, std::fabs(vf) * massF * gain / dt), vf);
    float fs = -vs * massS * gain / dt;
    // Grip is limited by the load on the wheel (friction coefficient 1).
    const float total = std::sqrt(fx * fx + fs * fs);
    if (total > load && total > 0) {
      fx *= load / total;
      fs *= load / total;
    }
    const Vec3 force = n * load + fwd * fx + side * fs;
    b->noteWrite();
    rb.applyForce(toBt(force), rel);
    rb.activate(true);
  }
}

void PhysicsWorld::Impl::updateWheelSpin(float dt) {
  for (PhysicsWheel* w : wheels_) {
    Pose p;
    composeUp(&w->node(), nullptr, Vec3{}, p);
    if (w->hasPrev_ && dt > 0) {
      const Vec3 fwd = (p.q * Quat::axisAngle(Vec3::up(), w->steerAngle)).rotate(Vec3::forward());
      w->angularSpeed_ = dot(p.p - w->prevPos_, fwd) / dt / std::max(w->radius, 1e-3f);
      w->spin_ = std::fmod(w->spin_ + w->angularSpeed_ * dt, 2.0f * kPi);
    }
    w->prevPos_ = p.p;
    w->hasPrev_ = true;
  }
}

}  // namespace haul
