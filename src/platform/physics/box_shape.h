// A box collision shape: full size along the node's local axes, around centre.
#pragma once

#include "platform/physics/shape.h"

namespace haul {

class BoxShape : public Shape {
  HAUL_COMPONENT(BoxShape)
 public:
  Vec3 size = Vec3::one();  // full edge lengths, before the node's scale

  ShapeGeometry geometry(Vec3 worldScale) const override;
};

}  // namespace haul
