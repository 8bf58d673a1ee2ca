// World matrices of nodes, each computed once while one frame's drawing data
// is built: every moved renderer needs its parent's world matrix, and the
// renderers under one parent (the parts of a car, the boxes of a stack) sit
// anywhere in the draw list. Nothing moves while the list is built, so a
// value stays right until the next begin().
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
  // The node's world matrix, the same bits as Node::worldMatrix().
  Mat4 worldOf(const Node& node);

 private:
  struct Slot {
    const Node* node = nullptr;
    uint64_t generation = 0;
    Mat4 world;
  };
  // Open addressing over a few neighbours; a node that finds them all taken
  // is simply computed again (a frame seldom moves this many parents).
  static constexpr size_t kSlots = 256;
  static constexpr size_t kProbes = 4;
  std::array<Slot, kSlots> slots_{};
  uint64_t generation_ = 1;
};

}  // namespace haul
