// A sphere collision shape: field description and scaled geometry.
#include "platform/physics/sphere_shape.h"

namespace haul {

HAUL_REGISTER_COMPONENT(SphereShape)
void SphereShape::describe(TypeBuilder<SphereShape>& t) {
  describeShape(t);
  t.field("radius", &SphereShape::radius);
}

ShapeGeometry SphereShape::geometry(Vec3 s) const {
  ShapeGeometry g;
  g.kind = ShapeGeometry::Kind::Sphere;
  g.radius = std::fabs(radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  return g;
}

}  // namespace haul
