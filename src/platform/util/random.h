// Seeded randomness: the same seed gives the same game.
#pragma once

#include <cstdint>

namespace haul {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { reseed(seed); }
  void reseed(uint64_t seed) { state_ = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull; }
  // Uniform integer in [minInclusive, maxExclusive); minInclusive when empty.
  int range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return minInclusive + static_cast<int>(next() % span);
  }
  // Uniform float in [minInclusive, maxInclusive].
  float range(float minInclusive, float maxInclusive) {
    float u = static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24);
    return minInclusive + (maxInclusive - minInclusive) * u;
  }
  uint64_t next() {  // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  uint64_t state_ = 0;
};

}  // namespace haul
