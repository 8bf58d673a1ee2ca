// Sorting the step's pairs by key. Internal to the physics service.
//
// The pairs of a step come in the order of Bullet's pair cache and of each
// compound's children, which changes little from one step to the next: most
// lists are in key order already or hold a few entries out of place. Those
// are finished by an insertion sort (one pass over ordered input); a list far
// from order goes to std::sort, and one that runs the other way is turned
// round first. Entries with equal keys are equal as a whole (a pair's key
// names both shapes), so their order does not matter.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace haul::physics_order {

// Lists with more places out of order than this (in either direction) go to
// std::sort.
constexpr size_t kInsertionDescents = 8;

// Sorts v by its entries' `key`, ascending. A list that runs mostly
// downwards (a loaded stack's trigger pairs arrive from its last box to its
// first) is turned round first.
template <class T>
void sortByKey(std::vector<T>& v) {
  const size_t n = v.size();
  size_t descents = 0, ascents = 0;
  for (size_t i = 1; i < n; ++i) {
    descents += v[i].key < v[i - 1].key;
    ascents += v[i - 1].key < v[i].key;
  }
  if (descents == 0) return;
  if (ascents < descents) {
    std::reverse(v.begin(), v.end());
    descents = ascents;
    if (descents == 0) return;
  }
  if (descents > kInsertionDescents) {
    std::sort(v.begin(), v.end(), [](const T& x, const T& y) { return x.key < y.key; });
    return;
  }
  for (size_t i = 1; i < n; ++i) {
    if (!(v[i].key < v[i - 1].key)) continue;
    T moving = v[i];
    size_t j = i;
    do {
      v[j] = v[j - 1];
      --j;
    } while (j > 0 && moving.key < v[j - 1].key);
    v[j] = moving;
  }
}

}  // namespace haul::physics_order
