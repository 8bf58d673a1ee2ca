// A capsule collision shape: field description and scaled geometry.
#include "platform/physics/capsule_shape.h"

namespace haul {

ShapeGeometry capsuleGeometry(float radius, float height, int axis, Vec3 s) {
  const float sc[3] = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  // The cross-section stays round, so the larger of the two scales across the axis sets the
  // radius.
  float across = 0;
  for (int i = 0; i < 3; ++i)
    if (i != axis) across = std::max(across, sc[i]);
  ShapeGeometry g;
  g.kind = ShapeGeometry::Kind::Capsule;
  g.axis = axis;
  g.radius = std::fabs(radius) * across;
  // The height cannot drop below the two caps: radius 0.5, height 2, axis 1 and scale (3, 1, 2)
  // give radius 1.5 and height 3, not 2, which is a sphere.
  g.height = std::max(std::fabs(height) * sc[axis], 2.0f * g.radius);
  return g;
}

HAUL_REGISTER_COMPONENT(CapsuleShape)
void CapsuleShape::describe(TypeBuilder<CapsuleShape>& t) {
  describeShape(t);
  t.field("radius", &CapsuleShape::radius)
      .field("height", &CapsuleShape::height)
      .enumField("axis", &CapsuleShape::axis, {"x", "y", "z"});
}

ShapeGeometry CapsuleShape::geometry(Vec3 s) const {
  return capsuleGeometry(radius, height, static_cast<int>(axis), s);
}

}  // namespace haul
