// The physics service on Bullet 3: bodies, shapes, triggers, queries.
//
// The frame loop calls step() once per fixed step, after the physics-step
// callbacks. step() first moves body-less shapes (and kinematic bodies) to
// their nodes, steps Bullet, writes dynamic bodies back to their nodes, and
// then reports the step's trigger enter / stay / exit and collision enter to
// the components on both objects. Reports need a body or a character mover
// on at least one side.
#pragma once

#include <memory>
#include <vector>

#include "platform/math/math.h"

namespace haul {

class Engine;
class Shape;

struct RaycastHit {
  Shape* shape = nullptr;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // One fixed step of dt seconds (see above).
  void step(float dt);

  // Queries against shapes on the layers in layerMask (bit n = layer n).
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit* hit = nullptr);
  std::vector<Shape*> overlapSphere(Vec3 centre, float radius, uint32_t layerMask);
  bool checkSphere(Vec3 centre, float radius, uint32_t layerMask);

  Vec3 gravity() const { return gravity_; }
  void setGravity(Vec3 g);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  Engine& engine_;
  Vec3 gravity_{0, -9.81f, 0};
  std::unique_ptr<Impl> impl_;
};

}  // namespace haul
