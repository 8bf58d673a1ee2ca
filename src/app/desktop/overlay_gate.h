// Decides which pointer presses belong to the inspector's windows and must
// not reach the game as taps. The inspector says where its windows were
// drawn last frame; a press inside one of them, or one the inspector's own
// library claims, is the inspector's, and so are the moves of that press
// until it is released. Releases always reach the game (nothing stays held).
//
// ImGui's own claim alone is not enough: it is worked out when the inspector
// is drawn, from where the mouse was then, so a click that arrives with the
// move that brought the mouse over a window (or the click that focuses the
// window) would pass through to the game.
#pragma once

#include <vector>

namespace haul {

struct OverlayRect {
  float x = 0, y = 0, w = 0, h = 0;  // window points, top left origin
  bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

class OverlayGate {
 public:
  // The overlay's windows as drawn in the last frame (none while closed).
  void setRects(std::vector<OverlayRect> rects) { rects_ = std::move(rects); }
  bool covers(float x, float y) const {
    for (const OverlayRect& r : rects_)
      if (r.contains(x, y)) return true;
    return false;
  }
  // A press at (x, y); true when the overlay takes it.
  bool press(float x, float y, bool overlayClaims) {
    held_ = overlayClaims || covers(x, y);
    return held_;
  }
  // A move; true while a press the overlay took is held, or when it claims it.
  bool move(bool overlayClaims) const { return held_ || overlayClaims; }
  void release() { held_ = false; }

 private:
  std::vector<OverlayRect> rects_;
  bool held_ = false;
};

}  // namespace haul
