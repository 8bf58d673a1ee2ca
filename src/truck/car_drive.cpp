// Keyboard free drive.
#include "truck/car_drive.h"

#include "core/check_rules.h"
#include "platform/input/input.h"
#include "platform/physics/physics_body.h"

namespace haul {

// Drives a physics body from four keys in the fixed step. start looks up the body on the same
// object, which the check demands at load; fixedUpdate then applies thrust, strips the sideways
// part of the velocity, and adds turning torque and a downward force.
HAUL_REGISTER_COMPONENT(CarDrive)
void CarDrive::describe(TypeBuilder<CarDrive>& t) {
  t.field("speed", &CarDrive::speed)
      .field("turnSpeed", &CarDrive::turnSpeed)
      .field("gravityMultiplier", &CarDrive::gravityMultiplier)
      .check([](const CarDrive& d, CheckContext& ctx) {
        checks::ownObjectCarries<PhysicsBody>(d, ctx, "the body it pushes and turns");
      });
}

void CarDrive::start() {
  rb = getComponent<PhysicsBody>();
}

void CarDrive::fixedUpdate() {
  PhysicsBody* body = rb.get();
  if (!body) return;
  Input& in = input();
  // W wins when both keys are held.
  float a = in.getKey("W") ? 10.0f : in.getKey("S") ? -10.0f : 0.0f;
  Vec3 fwd = node().forward();
  if (a != 0) body->addForce({fwd.x * speed * a, 0, fwd.z * speed * a});
  Vec3 v = body->velocity();
  Vec3 local = node().inverseTransformDirection(v);
  local.x = 0;
  Vec3 w = node().transformDirection(local);
  // The vertical speed comes from v, so on a tilted body removing the slide leaves it unchanged.
  body->setVelocity({w.x, v.y, w.z});
  if (in.getKey("A"))
    body->addTorque(Vec3::up() * turnSpeed * -10.0f);
  else if (in.getKey("D"))
    body->addTorque(Vec3::up() * turnSpeed * 10.0f);
  body->addForce(Vec3::down() * gravityMultiplier * 10.0f);
}

}  // namespace haul
