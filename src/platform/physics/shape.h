// Collision shapes: what box, sphere and capsule shapes and the character mover share.
//
// A shape belongs to the nearest enabled physics body on its own object or an
// ancestor (the body's compound); without one it is a static shape that the
// physics world moves to its node at every physics step. Trigger shapes only
// report overlaps; solid ones also collide.
//
// Contract:
// - isTrigger, centre and the size fields of a concrete shape may be changed
//   at any time from the frame loop; the world picks them up at the next
//   physics step (or the next query). Sizes and centre are scaled with the
//   node's world scale.
// - setEnabled(false), deactivating the object or destroying it removes the
//   shape from the world at once and reports onTriggerExit to both sides of
//   every trigger pair it was in, right then (to components that are still
//   active and not being destroyed).
// - Reports go to every active, enabled component of the shape's own object.
#pragma once

#include "platform/object/component_type.h"
#include "platform/physics/physics_world.h"

namespace haul {

struct ShapeRec;

// What a shape looks like to the physics world, world scale applied.
struct ShapeGeometry {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vec3 halfExtents;  // box
  float radius = 0;  // sphere and capsule
  float height = 0;  // capsule: total height, both caps included
  int axis = 1;      // capsule: 0 x, 1 y, 2 z
  bool operator==(const ShapeGeometry&) const = default;
};

class Shape : public Component {
  // Ahead of the fields, so that a box's size follows its centre directly:
  // the sync compares both in one run of bytes.
  friend struct PhysicsWorld::Impl;
  ShapeRec* rec_ = nullptr;

 public:
  bool isTrigger = false;
  Vec3 centre;  // in the node's local space

  // The shape's geometry for a node of this world scale.
  virtual ShapeGeometry geometry(Vec3 worldScale) const = 0;
  virtual bool isCharacterMover() const { return false; }

  // Whether the physics world currently holds this shape.
  bool inPhysicsWorld() const { return rec_ != nullptr; }

  void onEnable() override;
  void onDisable() override;

 protected:
  template <class T>
  static void describeShape(TypeBuilder<T>& t) {
    t.template field<bool>("isTrigger", &T::isTrigger).template field<Vec3>("centre", &T::centre);
  }
};

}  // namespace haul
