// A box collision shape: field description and scaled geometry.
#include "platform/physics/box_shape.h"

namespace haul {

HAUL_REGISTER_COMPONENT(BoxShape)
void BoxShape::describe(TypeBuilder<BoxShape>& t) {
  describeShape(t);
  t.field("size", &BoxShape::size);
}

ShapeGeometry BoxShape::geometry(Vec3 s) const {
  ShapeGeometry g;
  g.kind = ShapeGeometry::Kind::Box;
  g.halfExtents = {std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f, std::fabs(size.z * s.z) * 0.5f};
  return g;
}

}  // namespace haul
