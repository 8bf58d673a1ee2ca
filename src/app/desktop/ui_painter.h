// Paints the interface (UiList) and the world text labels of a RenderList with
// Dear ImGui draw lists, scaled from reference pixels to the window.
//
// Contract: main thread only, GL context current. init() once after the
// window is open; it owns the process's ImGui context and the SDL2 + OpenGL3
// backends, and installs the window's event hook, so the window must outlive
// the painter. Each frame: beginFrame(), any paint calls (and any ImGui
// widgets of the caller, e.g. an inspector), then endFrame() after the 3D
// scene is drawn and before the window swaps.
#pragma once

#include <string>

#include "app/desktop/ui_scale.h"
#include "platform/render/render_list.h"

struct ImFont;

namespace haul {

class DesktopWindow;

class UiPainter {
 public:
  UiPainter() = default;
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  bool init(DesktopWindow& window, std::string* error);

  void beginFrame();
  // Interface items in list order (later items on top). `scale` maps
  // reference pixels to window points (DesktopWindow::uiScale()).
  void paint(const UiList& ui, const UiScale& scale);
  // World text labels, projected with the list's camera into the letterboxed
  // 3D view; sized by distance, far ones first. Call before paint() so the
  // interface covers them.
  void paintWorldTexts(const RenderList& list, const UiScale& scale);
  void endFrame();

  // The large font the interface text is drawn with (null before init).
  ImFont* uiFont() const { return uiFont_; }

 private:
  void drawText(const std::string& text, float x, float y, float w, float h, float sizePx, int align, unsigned colour,
                unsigned shadow);

  DesktopWindow* window_ = nullptr;
  ImFont* uiFont_ = nullptr;
  bool sdlBackend_ = false, glBackend_ = false;
};

}  // namespace haul
