// Arithmetic for stored counters (money, scores, the launch count, the
// level): a result beyond the 32-bit int range stops at the limit instead of
// wrapping, so a balance near the top never turns negative (and is then
// never reset to 0).
#pragma once

#include <cstdint>

namespace haul {

inline int32_t clampToInt(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

inline int32_t saturatingAdd(int32_t a, int64_t b) {
  // b comes from an int or a product of two ints, so the sum fits in 64 bits.
  return clampToInt(static_cast<int64_t>(a) + b);
}

inline int32_t saturatingMul(int32_t a, int32_t b) {
  return clampToInt(static_cast<int64_t>(a) * b);
}

}  // namespace haul
