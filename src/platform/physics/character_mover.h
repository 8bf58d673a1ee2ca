// A character mover: a capsule (axis y) that moves with collision, sliding
// along solid shapes and stepping up low ledges. It is not pushed by anything
// and has no gravity unless the caller adds it to the move. It counts as a
// body for trigger reports, is a shape for queries (getComponent<Shape>()
// finds it) and pushes dynamic bodies it walks into.
//
// Contract: move() may be called from any frame-loop callback while the
// component is enabled and active; the node and the capsule are where the
// move ended as soon as it returns. Trigger reports for the new position
// come with the next physics step.
#pragma once

#include "platform/physics/shape.h"

namespace haul {

class CharacterMover : public Shape {
  HAUL_COMPONENT(CharacterMover)
 public:
  float radius = 0.5f;
  float height = 2.0f;      // total height, both caps included
  float stepOffset = 0.3f;  // ledges up to this height are climbed
  float skinWidth = 0.08f;  // gap kept to solid shapes

  // Moves by delta (world units), sliding along what it hits.
  void move(Vec3 delta);
  // Whether the last move touched ground below the capsule.
  bool isGrounded() const { return grounded_; }
  // The last move divided by the frame time.
  Vec3 velocity() const { return velocity_; }

  ShapeGeometry geometry(Vec3 worldScale) const override;
  bool isCharacterMover() const override { return true; }

 private:
  friend struct PhysicsWorld::Impl;
  bool grounded_ = false;
  Vec3 velocity_;
};

}  // namespace haul
