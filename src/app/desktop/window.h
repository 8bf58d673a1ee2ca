// The desktop player's window: SDL2, an OpenGL 3.3 core context, and the
// event pump that turns mouse, touch and keyboard events into haul::Input.
//
// Contract: one DesktopWindow per process, created and used on the main
// thread only. open() must succeed before any other call; the GL context is
// current on the calling thread from open() until the window is destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/desktop/ui_scale.h"
#include "platform/input/input.h"

struct SDL_Window;
union SDL_Event;

namespace haul {

struct WindowOptions {
  std::string title = "haul";
  int width = 540;  // window points; portrait like a phone
  int height = 960;
  bool vsync = true;
  bool hidden = false;  // create without showing (tests that only need a context)
};

// What one pollEvents() call saw besides input.
struct WindowEvents {
  bool closeRequested = false;  // the window's close button, or the process was asked to quit
  bool focusLost = false;
  bool focusGained = false;
  bool resized = false;
};

class DesktopWindow {
 public:
  DesktopWindow() = default;
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Creates the window and its GL context. Returns false and fills `error`
  // with one sentence when SDL, the window or the context cannot be had.
  bool open(const WindowOptions& options, std::string* error);

  // Drains SDL's event queue. Pointer and key events go to `input`:
  // the left mouse button and the first finger are touch 0, positions in
  // reference pixels (see UiScale). Losing focus releases every touch and key.
  WindowEvents pollEvents(Input& input);

  // Sees every SDL event before the window does (the ImGui backend uses it).
  // Returning true keeps a press or move (pointer or key) away from the
  // game's Input; releases, quit, close and focus events are always handled,
  // so nothing stays held. One hook at a time:
  // setting one replaces the last (UiPainter::init sets one).
  using EventHook = std::function<bool(const SDL_Event&)>;
  void setEventHook(EventHook hook) { hook_ = std::move(hook); }

  void swap();

  // Size in window points (what mouse events use) and in drawable pixels
  // (what glViewport uses); they differ on high-density displays.
  int width() const;
  int height() const;
  int drawableWidth() const;
  int drawableHeight() const;
  bool focused() const { return focused_; }

  // The interface letterbox in window points and in drawable pixels.
  UiScale uiScale() const { return UiScale::fit(float(width()), float(height())); }
  UiScale uiScalePixels() const { return UiScale::fit(float(drawableWidth()), float(drawableHeight())); }

  SDL_Window* sdlWindow() const { return window_; }
  void* glContext() const { return context_; }

 private:
  void feedPointer(Input& input, float wx, float wy);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool sdlVideoStarted_ = false;
  bool focused_ = true;
  bool mouseDown_ = false;
  std::int64_t fingerId_ = -1;  // the finger acting as touch 0, -1 when none
  EventHook hook_;
};

}  // namespace haul
