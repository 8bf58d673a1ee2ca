// A compound's bounds in the world from its local bounds, with the
// arithmetic of btCompoundShape::getAabb (the same bits, without a virtual
// call into the library): the sync places the trigger compound of every
// moving body each step. Internal to the physics service.
#pragma once

#include <btBulletCollisionCommon.h>

namespace haul {

// `localMin`..`localMax`: the compound's local bounds; `empty`: it has no
// children (its bounds are then a point at its origin, grown by the margin).
inline void placeCompoundBounds(const btVector3& localMin, const btVector3& localMax, btScalar margin, bool empty,
                                const btTransform& t, btVector3& lo, btVector3& hi) {
  btVector3 halfExtents = btScalar(0.5) * (localMax - localMin);
  btVector3 centre = btScalar(0.5) * (localMax + localMin);
  if (empty) {
    halfExtents.setValue(0, 0, 0);
    centre.setValue(0, 0, 0);
  }
  halfExtents += btVector3(margin, margin, margin);
  const btMatrix3x3 absBasis = t.getBasis().absolute();
  const btVector3 placed = t(centre);
  const btVector3 extent = halfExtents.dot3(absBasis[0], absBasis[1], absBasis[2]);
  lo = placed - extent;
  hi = placed + extent;
}

}  // namespace haul
