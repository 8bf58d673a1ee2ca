// Per-build memo of node chain stamps and world matrices.
#include "platform/render/world_matrix_memo.h"

#include <algorithm>

#include "platform/object/node.h"

namespace haul {

WorldMatrixMemo::Key* WorldMatrixMemo::slotOf(const Node& node) {
  const auto key = reinterpret_cast<uintptr_t>(&node);
  const size_t home = static_cast<size_t>((key >> 4) * 0x9E3779B97F4A7C15ull >> 56) % kSlots;
  for (size_t k = 0; k < kProbes; ++k) {
    Key& s = keys_[(home + k) % kSlots];
    if (s.generation == generation_ && s.node == &node) return &s;
  }
  for (size_t k = 0; k < kProbes; ++k) {
    Key& s = keys_[(home + k) % kSlots];
    if (s.generation == generation_) continue;
    s = {&node, generation_, 0, 0};
    return &s;
  }
  return nullptr;
}

uint64_t WorldMatrixMemo::newestOnChain(const Node& node) {
  const Node* parent = node.parent();
  if (!parent) return node.changeStamp();  // a root: nothing to remember
  Key* s = slotOf(node);
  if (s && s->newest) return s->newest;
  const uint64_t newest = std::max(node.changeStamp(), newestOnChain(*parent));
  if (s) s->newest = newest;  // a slot taken in this build stays this node's
  return newest;
}

Mat4 WorldMatrixMemo::worldOf(const Node& node) {
  Key* s = slotOf(node);
  if (s && s->worldGeneration == generation_) return worlds_[static_cast<size_t>(s - keys_.data())];
  // Same association as Node::worldMatrix: parent's world, then the local.
  const Mat4 local = Mat4::trs(node.localPosition(), node.localRotation(), node.localScale());
  const Mat4 world = node.parent() ? worldOf(*node.parent()) * local : local;
  if (s) {
    worlds_[static_cast<size_t>(s - keys_.data())] = world;
    s->worldGeneration = generation_;
  }
  return world;
}

}  // namespace haul
