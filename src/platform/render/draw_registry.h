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

// What a kept item's matrix was computed from: the renderer's node, size and
// centre at a moment when the change counter read `stamp`. The matrix is
// still right while neither the node nor any node above it has a newer
// stamp and the size and centre are the same. A change of parent raises the
// node's own stamp, so while the node is unchanged its live parent is the
// one the matrix was computed under, and the chain above is read from the
// live nodes (once per parent and build, see WorldMatrixMemo).
//
// The node's local placement matrix is kept beside (MeshDrawList::local):
// it stays right while the node's own stamp is not newer, so a renderer
// whose parent moved but which did not move itself (the parts of a car)
// costs one product.
class KeptMatrix {
 public:
  KeptMatrix() = default;
  explicit KeptMatrix(const Node& node) : node_(&node) {}
  const Node& node() const { return *node_; }
  bool current(uint64_t newestAbove, const Vec3& size, const Vec3& centre) const {
    return localCurrent() && newestAbove <= stamp_ && size == size_ && centre == centre_;
  }
  // Whether the kept local placement matrix is still the node's.
  bool localCurrent() const { return stamp_ != 0 && node_->changeStamp() <= stamp_; }
  void store(const Vec3& size, const Vec3& centre) {
    size_ = size;
    centre_ = centre;
    stamp_ = Node::lastChangeStamp();  // at least the node's own: never 0
  }

 private:
  const Node* node_ = nullptr;
  uint64_t stamp_ = 0;  // 0: nothing stored yet
  Vec3 size_, centre_;
};

// The mesh renderers, each with its drawing item beside it at the same
// index. An item keeps the world matrix its renderer last stored, so
// renderers that did not move cost no matrix and no copy; removing one moves
// the last renderer and its item into the gap together.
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
    kept_.emplace_back(node);  // nothing stored yet
    locals_.emplace_back();
  }
  void remove(long& slot) {
    if (slot < 0) return;
    const size_t i = static_cast<size_t>(slot);
    std::vector<RenderItem>& items = detached();
    items[i] = items.back();
    items.pop_back();
    kept_[i] = kept_.back();
    kept_.pop_back();
    locals_[i] = locals_.back();
    locals_.pop_back();
    renderers_.remove(slot);
  }
  template <class Fn>
  void forEach(Fn&& fn) const {
    renderers_.forEach(fn);
  }
  size_t size() const { return renderers_.size(); }
  MeshRenderer& renderer(size_t i) const { return renderers_.at(i); }
  KeptMatrix& kept(size_t i) { return kept_[i]; }
  Mat4& local(size_t i) { return locals_[i]; }
  // Starts a build: the published items become the kept ones again, one per
  // renderer in this list's order, ready to be brought up to date.
  std::vector<RenderItem>& beginBuild() {
    if (detached_) {
      published_->swap(working_);
      detached_ = false;
    }
    return *published_;
  }

 private:
  std::vector<RenderItem>& detached() {
    if (!detached_) {
      working_.assign(published_->begin(), published_->end());
      detached_ = true;
    }
    return working_;
  }
  DrawList<MeshRenderer> renderers_;
  std::vector<KeptMatrix> kept_;  // beside renderers_ and the items
  std::vector<Mat4> locals_;      // the nodes' local placements, beside kept_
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
