// The F1 inspector (Dear ImGui): the scene tree, each component's fields
// from its field description (editable live), the store's keys (live,
// editable) and frame timings.
#pragma once

#include <string>

namespace haul {

class Engine;

class Inspector {
 public:
  void toggle() { open_ = !open_; }
  bool isOpen() const { return open_; }
  // Draws the windows; call between UiPainter::beginFrame and endFrame.
  void draw(Engine& engine, float frameMs, float drawMs);

 private:
  bool open_ = false;
  uint32_t selectedSlot_ = 0, selectedGen_ = 0;
  char newKey_[64] = {};
  int newInt_ = 0;
  float history_[120] = {};
  int historyAt_ = 0;
};

}  // namespace haul
