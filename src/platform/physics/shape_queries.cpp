// Exact sphere probes against boxes, spheres and capsules (see shape_queries.h).
#include "platform/physics/shape_queries.h"

#include <algorithm>
#include <cmath>

namespace haul {

// Settles overlap and sweep questions with plain geometry and no stored state. The two sphere
// probes find the point of the shape's core (inner box, centre or axis segment) nearest the
// sphere's centre, then compare squared distance with squared reach, which needs no square root.
// The tolerant probe leaves a band around the surface Unknown, to be settled by the exact one.
// slideStaysApart instead narrows the slide's time interval axis by axis and succeeds once it is
// empty. Unknown and false mean only that nothing was proved, so callers need a fallback.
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
      // A centre inside the inner box clamps to itself, giving distance 0 and an overlap. With
      // inner half extents 1, margin 0.25 and radius 0.5, a centre at x = 1.75 is exactly the
      // reach of 0.75 away and still overlaps.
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
      // The half height leaves out the caps, so this stays on the axis segment; the capsule's
      // radius in the reach accounts for them.
      nearest[up] = std::clamp(local[up], -half, half);
      const btScalar reach = radius + capsule.getRadius();
      return answer((local - nearest).length2() <= reach * reach);
    }
    default:
      return ProbeAnswer::Unknown;
  }
}

ProbeAnswer sphereMeetsConvexClearly(const btCollisionShape& shape, const btVector3& local, btScalar radius,
                                     btScalar tolerance) {
  const btVector3& scaling = shape.getLocalScaling();
  if (scaling.x() != 1 || scaling.y() != 1 || scaling.z() != 1) return ProbeAnswer::Unknown;
  btVector3 nearest(0, 0, 0);
  btScalar reach = radius;
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const auto& box = static_cast<const btBoxShape&>(shape);
      const btVector3& inner = box.getHalfExtentsWithoutMargin();
      nearest = btVector3(std::clamp(local.x(), -inner.x(), inner.x()), std::clamp(local.y(), -inner.y(), inner.y()),
                          std::clamp(local.z(), -inner.z(), inner.z()));
      reach += box.getMargin();
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE:
      reach += static_cast<const btSphereShape&>(shape).getRadius();
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      const int up = capsule.getUpAxis();
      const btScalar half = capsule.getHalfHeight();
      nearest[up] = std::clamp(local[up], -half, half);
      reach += capsule.getRadius();
      break;
    }
    default:
      return ProbeAnswer::Unknown;
  }
  // The nearest point moves no more than the centre does, so an error of
  // `tolerance` in the centre moves the distance by no more than that.
  const btScalar d2 = (local - nearest).length2();
  // With reach 1 and tolerance 0.1, squared distances above 1.21 are Apart, those below 0.81
  // Overlaps, and the rest Unknown.
  const btScalar out = reach + tolerance, in = reach - tolerance;
  if (d2 > out * out) return ProbeAnswer::Apart;
  // Without the sign check a tolerance larger than the reach would square to a positive bound and
  // claim overlaps that are not certain.
  if (in > 0 && d2 < in * in) return ProbeAnswer::Overlaps;
  return ProbeAnswer::Unknown;
}

namespace {
bool unscaled(const btCollisionShape& shape) {
  const btVector3& s = shape.getLocalScaling();
  return s.x() == 1 && s.y() == 1 && s.z() == 1;
}
}  // namespace

bool slideStaysApart(const btCollisionShape& mover, const btTransform& from, const btVector3& move,
                     const btBoxShape& box, const btTransform& boxWorld, btScalar gap) {
  const int kind = mover.getShapeType();
  if ((kind != BOX_SHAPE_PROXYTYPE && kind != SPHERE_SHAPE_PROXYTYPE) || !unscaled(mover) || !unscaled(box))
    return false;
  // Everything in the box's frame; the mover's centre is p + t * v, t in [0, 1].
  const btMatrix3x3& basis = boxWorld.getBasis();
  // Vector times matrix multiplies by the transpose, which for a rotation is the inverse: world
  // into box frame.
  const btVector3 p = (from.getOrigin() - boxWorld.getOrigin()) * basis;
  const btVector3 v = move * basis;
  const btVector3 hb = box.getHalfExtentsWithMargin();
  btScalar first = 0, last = 1;  // the times at which no axis tried yet keeps them apart
  // Narrows the times to those at which the two come within `reach` of each
  // other along the unit axis l; false once none are left.
  auto within = [&](const btVector3& l, btScalar reach) {
    const btScalar c = l.dot(p), w = l.dot(v);
    // No motion along this axis means no division: either it separates for the whole slide, and
    // last = -1 empties the interval for good, or it changes nothing.
    if (w == 0) {
      if (std::fabs(c) > reach) last = -1;
    } else {
      // With c = 5, w = -4 and reach 2 this gives 1.75 and 0.75, swapped to leave times 0.75 to 1.
      // With w = -2 contact starts at 1.5, past the slide's end, so the axis separates.
      btScalar enter = (-reach - c) / w, leave = (reach - c) / w;
      if (enter > leave) std::swap(enter, leave);
      first = std::max(first, enter);
      last = std::min(last, leave);
    }
    // The interval carries over between axes, so two axes whose contact times don't meet prove
    // separation together though neither does alone.
    return first <= last;
  };
  auto boxHalf = [&](const btVector3& l) {
    return hb.x() * std::fabs(l.x()) + hb.y() * std::fabs(l.y()) + hb.z() * std::fabs(l.z());
  };
  const btVector3 e[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  if (kind == SPHERE_SHAPE_PROXYTYPE) {  // the box's face axes keep apart what its bounding cube does
    const btScalar r = static_cast<const btSphereShape&>(mover).getRadius();
    // A sphere passing close to a corner can be within reach on all three axes without touching;
    // that yields false.
    for (int i = 0; i < 3; ++i)
      if (!within(e[i], hb[i] + r + gap)) return true;
    return false;
  }
  const btMatrix3x3 axes = basis.transposeTimes(from.getBasis());  // columns: the mover's axes
  const btVector3 a[3] = {axes.getColumn(0), axes.getColumn(1), axes.getColumn(2)};
  const btVector3 ha = static_cast<const btBoxShape&>(mover).getHalfExtentsWithMargin();
  auto moverHalf = [&](const btVector3& l) {
    return ha.x() * std::fabs(l.dot(a[0])) + ha.y() * std::fabs(l.dot(a[1])) + ha.z() * std::fabs(l.dot(a[2]));
  };
  auto tryAxis = [&](const btVector3& l) { return within(l, boxHalf(l) + moverHalf(l) + gap); };
  for (int i = 0; i < 3; ++i)
    if (!tryAxis(e[i]) || !tryAxis(a[i])) return true;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const btVector3 l = e[i].cross(a[j]);
      // The axis must have unit length because gap is a distance. Skipping a very short one can
      // only lose a proof, never invent one.
      const btScalar len = l.length();
      if (len > 1e-4f && !tryAxis(l / len)) return true;  // parallel edges add no axis
    }
  return false;
}

}  // namespace haul
