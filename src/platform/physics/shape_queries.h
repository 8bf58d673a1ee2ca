// Exact sphere probes against the Bullet shapes the physics world makes
// (boxes, spheres, capsules, and compounds of them), answered the way
// Bullet's contact test answers them but without building a collision
// algorithm and a manifold per probe.
//
// The geometry is the one Bullet collides: a box is its inner box (half
// extents less the margin) grown by the margin, so its edges and corners are
// rounded by the margin; a sphere is its centre grown by its radius; a
// capsule is its axis segment grown by its radius. Touching counts as
// overlapping, as a contact point at distance 0 does.
// Only src/platform/physics/ includes this header.
#pragma once

#include <btBulletCollisionCommon.h>

namespace haul {

enum class ProbeAnswer : unsigned char { Apart, Overlaps, Unknown };

// A sphere (world centre, radius) against one convex shape placed at
// `world`. Unknown for other shape kinds and for shapes with a local
// scaling (the world makes neither): the caller asks Bullet then.
ProbeAnswer sphereMeetsConvex(const btCollisionShape& shape, const btTransform& world, const btVector3& centre,
                              btScalar radius);

// The same test from the probe's centre in the shape's own frame (`local`),
// which a caller may have found with other roundings than the world test's:
// an answer only when the sphere clears the shape's surface, or reaches into
// it, by more than `tolerance` (the most the two roundings can differ);
// Unknown otherwise, and for the kinds sphereMeetsConvex leaves to Bullet.
// The caller asks sphereMeetsConvex then, so both give the same answers.
ProbeAnswer sphereMeetsConvexClearly(const btCollisionShape& shape, const btVector3& local, btScalar radius,
                                     btScalar tolerance);

// Whether a box or a sphere that slides (its basis kept) from `from` by
// `move` stays farther than `gap` from a box placed at `boxWorld` all the
// way, by the separating axes of the two over the slide's time. The shapes
// are taken as their full boxes and spheres, which hold Bullet's rounded
// ones, so a true answer means no cast of Bullet's can meet the box. False
// when they may come closer, for other shape kinds and for scaled shapes.
bool slideStaysApart(const btCollisionShape& mover, const btTransform& from, const btVector3& move,
                     const btBoxShape& box, const btTransform& boxWorld, btScalar gap);

}  // namespace haul
