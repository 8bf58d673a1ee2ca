// What the drawing data needs of the nodes that renderers hang under, each
// found once while one frame's drawing data is built: the newest change
// stamp on a node's chain (is a renderer below still where it was?) and,
// for moved renderers, the node's world matrix. The renderers under one
// parent (the parts of a car, the boxes of a stack) sit anywhere in the
// draw list. Nothing moves while the list is built, so a value stays right
// until the next begin().
#pragma once

#include <array>
#include <cstdint>

#include "platform/math/math.h"

namespace haul {

class Node;

class WorldMatrixMemo {
 public:
  // Forgets every value (call before each build).
  void begin() { ++generation_; }
  // The newest change stamp of the node and every node above it.
  uint64_t newestOnChain(const Node& node);
  // The node's world matrix, the same bits as Node::worldMatrix().
  Mat4 worldOf(const Node& node);

 private:
  struct Key {
    const Node* node = nullptr;
    uint64_t generation = 0;
    uint64_t newest = 0;           // 0: not found yet
    uint64_t worldGeneration = 0;  // == generation when worlds_ holds it
  };
  // The slot of the node in this build, taking a free one if there is none;
  // nullptr when its neighbours are all taken (then the value is simply
  // computed again: a frame seldom moves this many parents).
  Key* slotOf(const Node& node);
  static constexpr size_t kSlots = 256;
  static constexpr size_t kProbes = 4;
  // Keys apart from the matrices: the stamp lookups, made for every
  // renderer under a parent, stay in a few cache lines.
  std::array<Key, kSlots> keys_{};
  std::array<Mat4, kSlots> worlds_{};
  uint64_t generation_ = 1;
};

}  // namespace haul
