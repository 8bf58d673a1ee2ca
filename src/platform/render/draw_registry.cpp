// Bringing the kept mesh items up to date once per frame.
#include "platform/render/draw_registry.h"

#include <algorithm>

#include "platform/render/mesh_renderer.h"

namespace haul {

namespace {
// The newest change stamp of the node and every node above it: the stamps
// sit beside the parent links, in lines the build has mostly fetched.
uint64_t newestOnChain(const Node& node) {
  uint64_t newest = node.changeStamp();
  for (const Node* n = node.parent(); n; n = n->parent()) newest = std::max(newest, n->changeStamp());
  return newest;
}
}  // namespace

// One renderer's item. Stamps start at 1, so a renderer with nothing kept
// (stamp 0) always counts as moved and takes its renderer's values afresh.
[[gnu::always_inline]] inline void MeshDrawList::refresh(size_t i, std::vector<RenderItem>& items, ParentSeen& seen,
                                                         uint64_t now) {
  KeptDraw& k = kept_[i];
  const Node& node = *k.node;
  const Node* parent = node.parent();
  const bool nodeCurrent = node.changeStamp() <= k.stamp;
  if (nodeCurrent) {
    if (!parent) return;
    // The chain above is read once for a run of renderers under one
    // parent: nothing moves during the build.
    if (parent != seen.parent) {
      seen.parent = parent;
      seen.newest = newestOnChain(*parent);
    }
    if (seen.newest <= k.stamp) return;
  }
  RenderItem& item = items[i];
  KeptShape& shape = shapes_[i];
  if (!nodeCurrent) {
    shape.local = Mat4::trs(node.localPosition(), node.localRotation(), node.localScale());
    if (k.stamp == 0) {
      const MeshRenderer& m = renderers_.at(i);
      shape.size = m.size();
      shape.centre = m.centre();
      item.mesh = m.mesh();
      item.color = m.color();
    }
  }
  // Same association as MeshRenderer::worldMatrix: the node's world
  // (parent's world, then the local), then the renderer's own size and
  // centre.
  if (parent) {
    if (parent != seen.worldOf) {
      seen.worldOf = parent;
      seen.world = parent->keptWorldMatrix();
      seen.worldIsPlacement = seen.world.isAffine();
    }
    // The local matrix comes from trs, a placement whatever its values: the
    // product's own checks are settled once per parent.
    const Mat4 placed = seen.worldIsPlacement ? seen.world.timesPlacement(shape.local) : seen.world * shape.local;
    item.world = placed.timesScaleThenMove(shape.centre, shape.size);
  } else {
    item.world = shape.local.timesScaleThenMove(shape.centre, shape.size);
  }
  k.stamp = now;
}

// Flattened: the products of moved renderers inline into the loop (same
// operations in the same order, so the same bits).
[[gnu::flatten]] void MeshDrawList::build() {
  std::vector<RenderItem>& items = beginBuild();
  const uint64_t now = Node::lastChangeStamp();
  ParentSeen seen;
  // Nodes lie scattered in memory and most of them only need reading:
  // asking for some ahead overlaps the waits for memory (the node first,
  // its parent once the node has arrived). An unchanged renderer takes only
  // a few instructions, so the distance covers a memory wait at that pace.
  // The last few need no asking.
  constexpr size_t kAhead = 16, kParentAhead = 8;
  const size_t n = kept_.size();
  size_t i = 0;
  for (; i + kAhead < n; ++i) {
    __builtin_prefetch(kept_[i + kAhead].node->changeStampAddress());
    if (const Node* p = kept_[i + kParentAhead].node->parent()) __builtin_prefetch(p->changeStampAddress());
    refresh(i, items, seen, now);
  }
  for (; i < n; ++i) refresh(i, items, seen, now);
}

}  // namespace haul
