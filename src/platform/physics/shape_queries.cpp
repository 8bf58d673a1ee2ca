// Exact sphere probes against boxes, spheres and capsules (see shape_queries.h).
#include "platform/physics/shape_queries.h"

#include <algorithm>

namespace haul {

ProbeAnswer sphereMeetsConvex(const btCollisionShape& shape, const btTransform& world, const btVector3& centre,
                              btScalar radius) {
  const btVector3& scaling = shape.getLocalScaling();
  if (scaling.x() != 1 || scaling.y() != 1 || scaling.z() != 1) return ProbeAnswer::Unknown;
  auto answer = [](bool overlaps) { return overlaps ? ProbeAnswer::Overlaps : ProbeAnswer::Apart; };
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const auto& box = static_cast<const btBoxShape&>(shape);
      const btVector3& inner = box.getHalfExtentsWithoutMargin();
      const btVector3 local = world.invXform(centre);
      const btVector3 nearest(std::clamp(local.x(), -inner.x(), inner.x()),
                              std::clamp(local.y(), -inner.y(), inner.y()),
                              std::clamp(local.z(), -inner.z(), inner.z()));
      const btScalar reach = radius + box.getMargin();
      return answer((local - nearest).length2() <= reach * reach);
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      const btScalar reach = radius + static_cast<const btSphereShape&>(shape).getRadius();
      return answer((centre - world.getOrigin()).length2() <= reach * reach);
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      const int up = capsule.getUpAxis();
      const btScalar half = capsule.getHalfHeight();
      const btVector3 local = world.invXform(centre);
      btVector3 nearest(0, 0, 0);
      nearest[up] = std::clamp(local[up], -half, half);
      const btScalar reach = radius + capsule.getRadius();
      return answer((local - nearest).length2() <= reach * reach);
    }
    default:
      return ProbeAnswer::Unknown;
  }
}

}  // namespace haul
