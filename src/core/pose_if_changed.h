// Pose writes that leave a node alone when they would store what it already
// holds. Every node setter raises the node's change stamp, and a raised stamp
// has the renderers' kept matrices under the node recomputed and the physics
// slots on it checked again: a component that sets a still object to where it
// stands on every frame pays for all of that for nothing.
//
// Only exact repeats are skipped: the value the setter would store, compared
// bit for bit, so the node holds the same afterwards either way. A world
// position or rotation under a parent is stored converted into the parent's
// space, so such a write is always made.
#pragma once

#include <cstring>

#include "platform/object/node.h"

namespace haul {

namespace pose_detail {
template <class T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace pose_detail

inline void setLocalPositionIfChanged(Node& n, Vec3 p) {
  if (!pose_detail::sameBits(n.localPosition(), p)) n.setLocalPosition(p);
}

inline void setLocalRotationIfChanged(Node& n, Quat q) {
  if (!pose_detail::sameBits(n.localRotation(), q)) n.setLocalRotation(q);
}

inline void setPositionIfChanged(Node& n, Vec3 world) {
  if (n.parent() || !pose_detail::sameBits(n.localPosition(), world)) n.setPosition(world);
}

}  // namespace haul
