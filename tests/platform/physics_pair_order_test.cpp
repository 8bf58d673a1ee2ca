// The step's pairs are put in key order by an insertion sort when they are
// nearly in order either way (turned round first when they run downwards)
// and by std::sort otherwise: every kind of input must come out ordered,
// with its entries kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/physics/key_order.h"

namespace haul {
namespace {

struct Entry {
  uint64_t key;
  int tag;  // which input entry it was (entries with equal keys carry equal tags)
};

std::vector<Entry> entries(const std::vector<uint64_t>& keys) {
  std::vector<Entry> v;
  for (uint64_t k : keys) v.push_back({k, static_cast<int>(k * 7 + 1)});
  return v;
}

TEST(PhysicsPairOrder, EveryInputComesOutInKeyOrderWithItsEntries) {
  struct Case {
    const char* name;
    std::vector<uint64_t> keys;
  };
  std::vector<uint64_t> many, reversed, fewOut, downFewOut;
  for (uint64_t i = 0; i < 100; ++i) many.push_back((i * 37) % 101);
  for (uint64_t i = 0; i < 40; ++i) reversed.push_back(40 - i);
  for (uint64_t i = 0; i < 60; ++i) fewOut.push_back(i);
  std::swap(fewOut[3], fewOut[50]);  // one far back, one far ahead
  std::swap(fewOut[20], fewOut[21]);
  for (uint64_t i = 0; i < 56; ++i) downFewOut.push_back(200 - 3 * i);
  std::swap(downFewOut[0], downFewOut[40]);
  downFewOut[10] = downFewOut[11];  // an equal pair too
  const Case cases[] = {
      {"empty", {}},
      {"one", {5}},
      {"in order", {1, 2, 3, 9, 12}},
      {"equal keys", {4, 4, 4, 2, 2}},
      {"last to the front", {2, 3, 4, 5, 6, 1}},
      {"first to the back", {7, 1, 2, 3, 4, 5}},
      {"neighbours swapped", {1, 3, 2, 4, 6, 5, 7}},
      {"a few far out of place", fewOut},
      {"reversed", reversed},
      {"downwards with a few out of place", downFewOut},
      {"downwards with equal keys", {9, 9, 7, 7, 7, 3}},
      {"scattered", many},
      {"high keys", {(5ull << 32) | 2, (1ull << 32) | 9, (5ull << 32) | 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Entry> v = entries(c.keys);
    physics_order::sortByKey(v);
    std::vector<uint64_t> want = c.keys;
    std::sort(want.begin(), want.end());
    ASSERT_EQ(v.size(), want.size());
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(v[i].key, want[i]) << "at " << i;
      EXPECT_EQ(v[i].tag, static_cast<int>(want[i] * 7 + 1)) << "at " << i;
    }
  }
}

}  // namespace
}  // namespace haul
