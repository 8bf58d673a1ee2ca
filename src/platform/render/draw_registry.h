// The components that produce drawing data, kept in lists while they are
// enabled and active, so building the frame's drawing data does not search
// the scene. Order inside a mesh, text or particle list is not meaningful
// (the renderer sorts); canvases keep their creation order.
#pragma once

#include <cstddef>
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
// index. An item keeps what its renderer last gave it (world matrix, mesh,
// colour), so renderers that did not change cost no matrix and no copy;
// removing one moves the last renderer and its item into the gap together.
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
    renderers_.remove(slot);
  }
  // Brings every item up to date for this frame's drawing data (nothing may
  // move while it runs) and publishes them.
  void build();
  // The renderer at `slot` changed its mesh, size, centre or colour: its
  // item is worked out afresh by the next build (the list shown until then
  // stays as it was built).
  void changed(long slot) { kept_[static_cast<size_t>(slot)].stamp = 0; }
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
  void refresh(size_t i, std::vector<RenderItem>& items, ParentSeen& seen, uint64_t now);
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
  DrawList<MeshRenderer> renderers_;
  std::vector<KeptDraw> kept_;     // beside renderers_ and the items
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
