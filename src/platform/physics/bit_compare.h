// Bit-for-bit comparison of the values a sync checks: a -0 for a 0 counts as
// a change (and takes the full sync), without a branch per float. Internal
// to the physics service.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/math/math.h"

namespace haul::physics_bits {

// The differing bits (0: equal).
inline uint32_t bitsDiff(float a, float b) {
  return std::bit_cast<uint32_t>(a) ^ std::bit_cast<uint32_t>(b);
}
inline uint32_t bitsDiff(Vec3 a, Vec3 b) {
  return bitsDiff(a.x, b.x) | bitsDiff(a.y, b.y) | bitsDiff(a.z, b.z);
}
inline uint32_t bitsDiff(Quat a, Quat b) {
  return bitsDiff(a.x, b.x) | bitsDiff(a.y, b.y) | bitsDiff(a.z, b.z) | bitsDiff(a.w, b.w);
}

}  // namespace haul::physics_bits
