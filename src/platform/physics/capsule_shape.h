// A capsule collision shape: a cylinder with hemispherical ends along one local axis.
#pragma once

#include "platform/physics/shape.h"

namespace haul {

// Capsule geometry along axis (0 x, 1 y, 2 z) for a node of world scale s.
ShapeGeometry capsuleGeometry(float radius, float height, int axis, Vec3 s);

class CapsuleShape : public Shape {
  HAUL_COMPONENT(CapsuleShape)
 public:
  enum class Axis { X, Y, Z };
  float radius = 0.5f;
  float height = 2.0f;  // total height, both caps included
  Axis axis = Axis::Y;

  ShapeGeometry geometry(Vec3 worldScale) const override;
};

}  // namespace haul
