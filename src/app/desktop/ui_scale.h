// The letterbox mapping between interface reference pixels and a window.
//
// The interface is authored at 1080 x 1920 (portrait, origin bottom left,
// y up). A window of any size shows it scaled uniformly to fit, centred, with
// bars on the two sides that are too long. Window coordinates here are SDL's:
// origin top left, y down, in the unit of whatever size was given (window
// points for input and ImGui, drawable pixels for OpenGL viewports).
// The 3D view uses the same rectangle, so world-to-interface conversions done
// by the engine at 1080 x 1920 match what is on screen.
#pragma once

#include <algorithm>

#include "platform/math/math.h"

namespace haul {

struct UiScale {
  static constexpr float kRefWidth = 1080;
  static constexpr float kRefHeight = 1920;

  float scale = 0.5f;  // window units per reference pixel
  float offsetX = 0;   // left edge of the interface rectangle in the window
  float offsetY = 0;   // top edge of the interface rectangle in the window
  float windowW = 540, windowH = 960;

  static UiScale fit(float windowW, float windowH) {
    UiScale s;
    s.windowW = windowW;
    s.windowH = windowH;
    s.scale = std::max(1e-6f, std::min(windowW / kRefWidth, windowH / kRefHeight));
    s.offsetX = (windowW - kRefWidth * s.scale) * 0.5f;
    s.offsetY = (windowH - kRefHeight * s.scale) * 0.5f;
    return s;
  }

  // Width and height of the interface rectangle in window units.
  float width() const { return kRefWidth * scale; }
  float height() const { return kRefHeight * scale; }

  // Window point (top-left origin, y down) to reference pixels (bottom-left origin, y up).
  Vec2 toReference(float wx, float wy) const { return {(wx - offsetX) / scale, kRefHeight - (wy - offsetY) / scale}; }
  // Reference pixels to a window point (top-left origin, y down).
  Vec2 toWindow(float rx, float ry) const { return {offsetX + rx * scale, offsetY + (kRefHeight - ry) * scale}; }
};

}  // namespace haul
