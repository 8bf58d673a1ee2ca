// The components that produce drawing data, kept in lists while they are
// enabled and active, so building the frame's drawing data does not search
// the scene. Order inside a mesh, text or particle list is not meaningful
// (the renderer sorts); canvases keep their creation order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/object/handle.h"
#include "platform/object/node.h"
#include "platform/render/render_list.h"

namespace haul {

class Canvas;
class MeshRenderer;
class WorldText;
class ParticleEmitter;

template <class T>
class DrawList {
 public:
  // `slot` is the member of T that remembers its place (-1 when absent).
  void add(T* item, long& slot) {
    if (slot >= 0) return;
    slot = static_cast<long>(items_.size());
    items_.push_back({item, &slot});
  }
  void remove(long& slot) {
    if (slot < 0) return;
    size_t i = static_cast<size_t>(slot);
    items_[i] = items_.back();
    *items_[i].slot = static_cast<long>(i);
    items_.pop_back();
    slot = -1;
  }
  template <class Fn>
  void forEach(Fn&& fn) const {
    for (auto& e : items_) fn(*e.item);
  }
  size_t size() const { return items_.size(); }
  T& at(size_t i) const { return *items_[i].item; }

 private:
  struct Entry {
    T* item;
    long* slot;
  };
  std::vector<Entry> items_;
};

// What a renderer's kept drawing item was worked out from: its node and the
// change counter's value at that moment (0: nothing kept, or the renderer's
// own mesh, size, centre or colour changed since). The item is still right
// while no node on the chain, the node's own included, has a newer stamp. A
// change of parent raises the node's own stamp, so while the node is
// unchanged its live parent is the one the item was worked out under.
// Sixteen bytes, side by side: a renderer that did not move costs one look
// at its node (and at the chain above, once per run of renderers under one
// parent) and nothing else.
struct KeptDraw {
  const Node* node = nullptr;
  uint64_t stamp = 0;
};

// What a renderer needs when only its parent moved: the node's local
// placement matrix (right while the node's own stamp is not newer) and the
// renderer's size and centre as they were last taken. A car's parts cost one
// product each without a look at the renderer.
struct KeptShape {
  Mat4 local;
  Vec3 size, centre;
};

// The mesh renderers, each with its drawing item beside it at the same
// index.
//
// Most renderers never move after their scene is loaded. A renderer whose
// item came out unchanged for kQuietBuilds builds in a row goes cold: builds
// no longer visit it, and its node and every node above it are watched (a
// bit on the node that a pose change raises a notice from). A build that
// finds the notice raised checks every cold renderer once, takes those that
// changed back into the hot list, and watches afresh the chains of those
// that stay. Renderers whose own values change are hot again at once. Cold
// or hot, an item keeps its place: the list's order is the renderers'. An item keeps what its renderer last gave it
// (world matrix, mesh, colour), so renderers that did not change cost no matrix and no copy; removing one moves the
// last renderer and its item into the gap together.
//
// The items are the render list's own vector from one build to the next. The
// list must still show the last build while renderers come and go until the
// next one (destruction at the end of the frame, changes between frames), so
// the first such change after a build copies the items aside and changes the
// copy; the next build takes the copy back. Frames where no renderer comes or
// goes copy nothing.
class MeshDrawList {
 public:
  // `published` is the render list's item vector; it outlives this list.
  explicit MeshDrawList(std::vector<RenderItem>& published) : published_(&published) {}
  void add(MeshRenderer* renderer, const Node& node, long& slot) {
    if (slot >= 0) return;
    renderers_.add(renderer, slot);
    detached().emplace_back();
    kept_.push_back({&node, 0});  // nothing kept yet
    shapes_.emplace_back();
    state_.push_back({kCold, 0});
    makeHot(kept_.size() - 1);
  }
  void remove(long& slot) {
    if (slot < 0) return;
    const size_t i = static_cast<size_t>(slot);
    std::vector<RenderItem>& items = detached();
    items[i] = items.back();
    items.pop_back();
    kept_[i] = kept_.back();
    kept_.pop_back();
    shapes_[i] = shapes_.back();
    shapes_.pop_back();
    // Its watched chain (if cold) stays watched until the next check: a
    // notice from it costs one check, a missed one would cost a wrong item.
    dropHot(i);
    const size_t last = state_.size() - 1;
    state_[i] = state_[last];
    if (state_[i].hotAt != kCold) hot_[state_[i].hotAt] = static_cast<uint32_t>(i);
    state_.pop_back();
    renderers_.remove(slot);
  }
  // Brings every item up to date for this frame's drawing data (nothing may
  // move while it runs) and publishes them.
  void build();
  // The renderer at `slot` changed its mesh, size, centre or colour: its
  // item is worked out afresh by the next build (the list shown until then
  // stays as it was built).
  void changed(long slot) {
    const size_t i = static_cast<size_t>(slot);
    kept_[i].stamp = 0;
    makeHot(i);
  }
  // Renderers the builds visit, and those left out until a watched node moves.
  size_t hotCount() const { return hot_.size(); }
  size_t coldCount() const { return kept_.size() - hot_.size(); }
  // Nodes this list set watched and has not cleared yet (gone ones included).
  size_t watchedNodeCount() const { return watched_.size(); }
  // Builds an item must come out unchanged before its renderer goes cold.
  static constexpr uint8_t kQuietBuilds = 30;
  template <class Fn>
  void forEach(Fn&& fn) const {
    renderers_.forEach(fn);
  }
  size_t size() const { return renderers_.size(); }
  MeshRenderer& renderer(size_t i) const { return renderers_.at(i); }

 private:
  // What the items of one build share: the last parent looked at, the
  // newest stamp on its chain, and its world matrix once one of its
  // renderers needed it (the parts of one object mostly come together).
  struct ParentSeen {
    const Node* parent = nullptr;
    uint64_t newest = 0;
    const Node* worldOf = nullptr;
    Mat4 world;
    bool worldIsPlacement = true;  // world.isAffine()
  };
  // Brings item i up to date; true when it had to be worked out again.
  bool refresh(size_t i, std::vector<RenderItem>& items, ParentSeen& seen, uint64_t now);
  // Whether item i is still right (nothing on its chain is newer).
  bool current(size_t i, ParentSeen& seen) const;
  void makeHot(size_t i) {
    if (state_[i].hotAt != kCold) return;
    state_[i] = {static_cast<uint32_t>(hot_.size()), 0};
    hot_.push_back(static_cast<uint32_t>(i));
  }
  // Takes renderer i out of the hot list (it stays where it is otherwise).
  void dropHot(size_t i) {
    const uint32_t at = state_[i].hotAt;
    if (at == kCold) return;
    hot_[at] = hot_.back();
    state_[hot_[at]].hotAt = at;
    hot_.pop_back();
    state_[i].hotAt = kCold;
  }
  // Marks the node and the nodes above it watched, up to the first one
  // already watched (whose chain was marked with it).
  void watchChain(const Node& node);
  // A watched node moved: every cold renderer is checked, the changed ones
  // go hot, and the chains of the rest are watched afresh.
  void checkCold();
  void runHot(std::vector<RenderItem>& items, uint64_t now);
  // The published items become the kept ones again, one per renderer in
  // this list's order, ready to be brought up to date.
  std::vector<RenderItem>& beginBuild() {
    if (detached_) {
      published_->swap(working_);
      detached_ = false;
    }
    return *published_;
  }
  std::vector<RenderItem>& detached() {
    if (!detached_) {
      working_.assign(published_->begin(), published_->end());
      detached_ = true;
    }
    return working_;
  }
  static constexpr uint32_t kCold = UINT32_MAX;
  // Beside kept_: the place in hot_ (kCold when cold) and the builds in a
  // row the item came out unchanged while hot.
  struct Heat {
    uint32_t hotAt;
    uint8_t quiet;
  };
  DrawList<MeshRenderer> renderers_;
  std::vector<KeptDraw> kept_;  // beside renderers_ and the items
  std::vector<Heat> state_;     // beside kept_
  std::vector<uint32_t> hot_;   // the indices the builds visit, in no order
  // The objects of the nodes whose watch bit this list set: handles, as a
  // node may be gone by the time the bits are cleared.
  std::vector<Handle<SceneObject>> watched_;
  uint64_t watchedSeen_ = 0;       // Node::watchedChanges() when last checked
  size_t watchedChecked_ = 0;      // watched_.size() after the last check
  std::vector<KeptShape> shapes_;  // beside kept_
  std::vector<RenderItem>* published_;
  std::vector<RenderItem> working_;
  bool detached_ = false;
};

struct DrawRegistry {
  explicit DrawRegistry(std::vector<RenderItem>& meshItems) : meshes(meshItems) {}
  MeshDrawList meshes;
  DrawList<WorldText> texts;
  DrawList<ParticleEmitter> particles;
  // Every canvas woken so far, in creation order; destroyed ones read empty
  // and are dropped by the interface system.
  std::vector<Handle<Canvas>> canvases;
};

}  // namespace haul
