// Bringing the kept mesh items up to date once per frame.
#include "platform/render/draw_registry.h"

#include <algorithm>

#include "platform/object/scene_object.h"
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
[[gnu::always_inline]] inline bool MeshDrawList::refresh(size_t i, std::vector<RenderItem>& items, ParentSeen& seen,
                                                         uint64_t now) {
  KeptDraw& k = kept_[i];
  const Node& node = *k.node;
  const Node* parent = node.parent();
  const bool nodeCurrent = node.changeStamp() <= k.stamp;
  if (nodeCurrent) {
    if (!parent) return false;
    // The chain above is read once for a run of renderers under one
    // parent: nothing moves during the build.
    if (parent != seen.parent) {
      seen.parent = parent;
      seen.newest = newestOnChain(*parent);
    }
    if (seen.newest <= k.stamp) return false;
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
  return true;
}

bool MeshDrawList::current(size_t i, ParentSeen& seen) const {
  const KeptDraw& k = kept_[i];
  if (k.node->changeStamp() > k.stamp) return false;
  const Node* parent = k.node->parent();
  if (!parent) return true;
  if (parent != seen.parent) {
    seen.parent = parent;
    seen.newest = newestOnChain(*parent);
  }
  return seen.newest <= k.stamp;
}

void MeshDrawList::watchChain(const Node& node) {
  for (const Node* n = &node; n && !n->coldWatched(); n = n->parent()) {
    n->setColdWatched(true);
    watched_.emplace_back(&n->object());
  }
}

// Rare (a watched node moved): kept out of the build's own loop.
[[gnu::noinline]] void MeshDrawList::checkCold() {
  ParentSeen seen;
  const size_t n = kept_.size();
  for (size_t i = 0; i < n; ++i)
    if (state_[i].hotAt == kCold && !current(i, seen)) makeHot(i);
  // Bits of chains no cold renderer needs any more (renderers gone hot,
  // removed or moved under another parent) go; the rest are set again.
  for (const Handle<SceneObject>& h : watched_)
    if (const SceneObject* o = h.get()) o->node().setColdWatched(false);
  watched_.clear();
  for (size_t i = 0; i < n; ++i)
    if (state_[i].hotAt == kCold) watchChain(*kept_[i].node);
  watchedSeen_ = Node::watchedChanges();
  watchedChecked_ = watched_.size();
}

void MeshDrawList::runHot(std::vector<RenderItem>& items, uint64_t now) {
  ParentSeen seen;
  // Nodes lie scattered in memory and most of them only need reading:
  // asking for some ahead overlaps the waits for memory (the node first,
  // its parent once the node has arrived). An unchanged renderer takes only
  // a few instructions, so the distance covers a memory wait at that pace.
  // The last few need no asking.
  constexpr size_t kAhead = 16, kParentAhead = 8;
  size_t j = 0;
  while (j < hot_.size()) {
    if (j + kAhead < hot_.size()) {
      __builtin_prefetch(kept_[hot_[j + kAhead]].node->changeStampAddress());
      if (const Node* p = kept_[hot_[j + kParentAhead]].node->parent()) __builtin_prefetch(p->changeStampAddress());
    }
    const size_t i = hot_[j];
    Heat& heat = state_[i];
    if (refresh(i, items, seen, now)) {
      heat.quiet = 0;
    } else if (++heat.quiet >= kQuietBuilds) {
      // Left out from now on; the last entry takes its place in hot_.
      dropHot(i);
      watchChain(*kept_[i].node);
      continue;
    }
    ++j;
  }
}

// Flattened: the products of moved renderers inline into the loop (same
// operations in the same order, so the same bits).
[[gnu::flatten]] void MeshDrawList::build() {
  std::vector<RenderItem>& items = beginBuild();
  const uint64_t now = Node::lastChangeStamp();
  // A check also drops the handles of watched nodes gone since the last one
  // (scenes unloaded while nothing watched moved): at the latest once the
  // list has doubled since.
  if (Node::watchedChanges() != watchedSeen_ || watched_.size() > 2 * watchedChecked_ + 256) checkCold();
  runHot(items, now);
}

}  // namespace haul
