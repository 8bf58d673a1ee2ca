// A sphere collision shape around centre.
#pragma once

#include "platform/physics/shape.h"

namespace haul {

class SphereShape : public Shape {
  HAUL_COMPONENT(SphereShape)
 public:
  float radius = 0.5f;  // before the node's scale (the largest axis of it)

  ShapeGeometry geometry(Vec3 worldScale) const override;
};

}  // namespace haul
