// An idle-road car's tier is its tag and nothing else: "Car01" ... "Car05".
#pragma once

#include <string>

#include "core/keys.h"

namespace haul {

inline constexpr int kCarTiers = 5;

// 1 ... 5 for a car tag, 0 for any other tag.
inline int carTierOfTag(const std::string& tag) {
  for (int t = 0; t < kCarTiers; ++t)
    if (tag == tags::CarTier[static_cast<size_t>(t)]) return t + 1;
  return 0;
}

// As a string made once: the managers look their cars up by tag several
// times a frame, and a tag search takes a string.
inline const std::string& carTag(int tier) {
  static const std::string names[kCarTiers] = {tags::CarTier[0], tags::CarTier[1], tags::CarTier[2], tags::CarTier[3],
                                               tags::CarTier[4]};
  return names[static_cast<size_t>(tier - 1)];
}
inline const char* carKey(int tier) {
  return keys::Car[static_cast<size_t>(tier - 1)];
}

}  // namespace haul
