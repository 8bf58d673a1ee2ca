// Per-build memo of node world matrices.
#include "platform/render/world_matrix_memo.h"

#include "platform/object/node.h"

namespace haul {

Mat4 WorldMatrixMemo::worldOf(const Node& node) {
  const auto key = reinterpret_cast<uintptr_t>(&node);
  const size_t home = static_cast<size_t>((key >> 4) * 0x9E3779B97F4A7C15ull >> 56) % kSlots;
  for (size_t k = 0; k < kProbes; ++k) {
    const Slot& s = slots_[(home + k) % kSlots];
    if (s.generation == generation_ && s.node == &node) return s.world;
  }
  // Same association as Node::worldMatrix: parent's world, then the local.
  const Mat4 local = Mat4::trs(node.localPosition(), node.localRotation(), node.localScale());
  const Mat4 world = node.parent() ? worldOf(*node.parent()) * local : local;
  for (size_t k = 0; k < kProbes; ++k) {
    Slot& s = slots_[(home + k) % kSlots];
    if (s.generation == generation_) continue;
    s = {&node, generation_, world};
    break;
  }
  return world;
}

}  // namespace haul
