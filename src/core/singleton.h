// The per-scene singleton rule of the game's managers: when a manager is
// created while its static field refers to a live instance, the newcomer
// removes its own scene object; otherwise it becomes the instance. A manager
// destroyed with its scene reads as absent (weak handle), so each loaded
// scene's manager takes over.
#pragma once

#include "platform/object/handle.h"
#include "platform/object/scene.h"

namespace haul {

template <class T>
bool makeSingleton(T& self, Handle<T>& slot) {
  T* live = slot.get();
  if (live && live != &self && !live->isPendingDestroy()) {
    self.scene().destroy(self.object());
    return false;
  }
  slot = &self;
  return true;
}

}  // namespace haul
