// Placeholder until the Bullet world lands: steps nothing.
#include "platform/physics/physics_world.h"

namespace haul {

struct PhysicsWorld::Impl {};

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::step(float) {}
bool PhysicsWorld::raycast(Vec3, Vec3, float, uint32_t, RaycastHit*) { return false; }
std::vector<Shape*> PhysicsWorld::overlapSphere(Vec3, float, uint32_t) { return {}; }
bool PhysicsWorld::checkSphere(Vec3, float, uint32_t) { return false; }
void PhysicsWorld::setGravity(Vec3 g) { gravity_ = g; }

}  // namespace haul
