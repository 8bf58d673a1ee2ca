// The physics service on Bullet 3: bodies, shapes, triggers, queries.
//
// The frame loop calls step() once per fixed step, after the physics-step
// callbacks. step() first moves body-less shapes (and kinematic bodies) to
// their nodes, steps Bullet by exactly dt, writes dynamic bodies back to their
// nodes, and then reports the step's trigger enter / stay / exit and
// collision enter to the components on both objects. Reports need a body or
// a character mover on at least one side.
// Shapes of one body never meet each other, and neither do the shapes of a
// body and of a kinematic body on a node below it (it rides along, like a
// stack of boxes on a truck).
//
// Reports (see shape.h for who receives them):
// - enter when a pair starts to overlap, stay on every later step while it
//   overlaps, exit on the first step it no longer does; collision enter when
//   two solid shapes start to touch. Within a step, in a fixed order (shape
//   registration order), so the same inputs give the same reports.
// - A shape disabled, deactivated or destroyed while inside a trigger reports
//   its exit at that moment; a pair ended by a callback earlier in the same
//   step gets no further reports. Callbacks may create, disable and destroy
//   anything: reports are gathered first, then delivered.
// - A kinematic or body-less shape that moves further in one step than its
//   own thickness plus that of the thinnest shape is swept from its last
//   pose, so it cannot skip a thin trigger; moves longer than 5 units are
//   teleports and are not swept.
//
// Queries may be called from any frame-loop callback except the trigger and
// collision callbacks of this world (a contract, checked in debug builds:
// the reports of a step are being delivered then). They see shapes where
// the last physics step put them, plus shapes added or removed since and
// character movers moved since. Shape pointers they return stay valid until
// the shape is destroyed (the end of a frame at the earliest).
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

  // One fixed step of dt seconds (see above). The frame loop calls it; tests
  // and benchmarks may too, never from inside a physics callback.
  void step(float dt);

  // Queries against shapes (triggers included) on the layers in layerMask
  // (bit n = layer n of SceneObject::layer()).
  // The nearest shape along the ray within maxDistance; direction need not be unit.
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit* hit = nullptr);
  // Every shape overlapping the sphere (touching counts), each once, in
  // registration order.
  std::vector<Shape*> overlapSphere(Vec3 centre, float radius, uint32_t layerMask);
  // The same into `out` (cleared first), for callers that probe every frame.
  void overlapSphere(Vec3 centre, float radius, uint32_t layerMask, std::vector<Shape*>& out);
  bool checkSphere(Vec3 centre, float radius, uint32_t layerMask);

  Vec3 gravity() const { return gravity_; }
  void setGravity(Vec3 g);

  // The Bullet side, for the physics components (physics_world_impl.h).
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  Engine& engine_;
  Vec3 gravity_{0, -9.81f, 0};
  std::unique_ptr<Impl> impl_;
};

}  // namespace haul
