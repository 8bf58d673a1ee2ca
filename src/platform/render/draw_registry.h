// The components that produce drawing data, kept in lists while they are
// enabled and active, so building the frame's drawing data does not search
// the scene. Order inside a mesh, text or particle list is not meaningful
// (the renderer sorts); canvases keep their creation order.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/object/handle.h"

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

 private:
  struct Entry {
    T* item;
    long* slot;
  };
  std::vector<Entry> items_;
};

struct DrawRegistry {
  DrawList<MeshRenderer> meshes;
  DrawList<WorldText> texts;
  DrawList<ParticleEmitter> particles;
  // Every canvas woken so far, in creation order; destroyed ones read empty
  // and are dropped by the interface system.
  std::vector<Handle<Canvas>> canvases;
};

}  // namespace haul
