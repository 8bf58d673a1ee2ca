// The F1 inspector (Dear ImGui): the scene tree, each component's fields
// from its field description (editable live), the store's keys (live,
// editable), frame timings, and a level picker over the game's build list.
#pragma once

#include <string>
#include <vector>

#include "app/desktop/overlay_gate.h"

namespace haul {

class Engine;

class Inspector {
 public:
  void toggle() { open_ = !open_; }
  bool isOpen() const { return open_; }
  // Draws the windows; call between UiPainter::beginFrame and endFrame.
  void draw(Engine& engine, float frameMs, float drawMs);
  // Where the inspector's windows were drawn (none while closed), for
  // keeping their clicks from the game.
  const std::vector<OverlayRect>& windowRects() const { return rects_; }
  // The build index picked in the level list since the last call, or -1.
  // Taken after drawing: loading one replaces the engine being drawn.
  int takeLevelRequest() {
    int r = levelRequest_;
    levelRequest_ = -1;
    return r;
  }

 private:
  bool open_ = false;
  uint32_t selectedSlot_ = 0, selectedGen_ = 0;
  char newKey_[64] = {};
  int newInt_ = 0;
  float history_[120] = {};
  int historyAt_ = 0;
  std::vector<OverlayRect> rects_;
  int levelRequest_ = -1;
};

}  // namespace haul
