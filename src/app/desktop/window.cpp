// SDL2 window with a GL 3.3 core context; maps mouse, touch and keys to Input.
#include "app/desktop/window.h"

#include <SDL.h>

#include <cstdint>

namespace haul {

namespace {

// The keys the game reads, by physical position (WASD stays WASD on any layout).
const char* keyName(SDL_Scancode code) {
  // These strings are the names game code asks Input for, such as getKey("Space"). Null tells
  // pollEvents to ignore the key.
  switch (code) {
    case SDL_SCANCODE_SPACE:
      return "Space";
    case SDL_SCANCODE_W:
      return "W";
    case SDL_SCANCODE_A:
      return "A";
    case SDL_SCANCODE_S:
      return "S";
    case SDL_SCANCODE_D:
      return "D";
    case SDL_SCANCODE_LEFT:
      return "Left";
    case SDL_SCANCODE_RIGHT:
      return "Right";
    case SDL_SCANCODE_UP:
      return "Up";
    case SDL_SCANCODE_DOWN:
      return "Down";
    case SDL_SCANCODE_ESCAPE:
      return "Escape";
    case SDL_SCANCODE_F1:
      return "F1";
    default:
      return nullptr;
  }
}

// Presses and moves a hook may keep away from the game. Releases always
// reach it, so nothing stays held because the inspector took the release.
bool isWithholdable(Uint32 type) {
  // Quit and window events also take the default, so a hook cannot swallow a close request or a
  // loss of focus.
  switch (type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_KEYDOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

DesktopWindow::~DesktopWindow() {
  // The context goes before its window and the window before the video subsystem. Each step is
  // guarded, so this also cleans up after an open() that failed halfway.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  if (sdlVideoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The last SDL user also releases what SDL keeps process-wide (its D-Bus connection).
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool DesktopWindow::open(const WindowOptions& options, std::string* error) {
  // Reads SDL's error text right after the failing call, before another SDL call can replace it.
  // What was already created stays for the destructor to release.
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + SDL_GetError();
    return false;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot start SDL video");
  // Set only after success, because SDL counts subsystem starts and each quit must match one.
  sdlVideoStarted_ = true;

  // SDL applies these when the window and context are created, so they have to be set before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  // With high-density drawing allowed, the drawable can have more pixels than the window has
  // points, so the two sizes are queried separately.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                             options.height, flags);
  if (!window_) return fail("cannot create the window");
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return fail("cannot create an OpenGL 3.3 core context");
  if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) != 0)
    return fail("cannot make the OpenGL context current");
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);  // not every driver can; not fatal
  focused_ = !options.hidden;
  return true;
}

void DesktopWindow::feedPointer(Input& input, float wx, float wy) {
  // The scale is asked for at each event, so a resize takes effect at once. A point in the bars
  // maps outside the 1080 x 1920 area.
  input.setPointerPosition(uiScale().toReference(wx, wy));
}

WindowEvents DesktopWindow::pollEvents(Input& input) {
  WindowEvents out;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The hook sees every event, even those the game will get anyway, because ImGui has to follow
    // releases too.
    bool consumed = hook_ ? hook_(e) : false;
    if (consumed && isWithholdable(e.type)) continue;
    switch (e.type) {
      case SDL_QUIT:
        out.closeRequested = true;
        break;
      case SDL_WINDOWEVENT:
        // Another window of the process may share the queue, and its focus or close events must
        // not affect this one.
        if (e.window.windowID != SDL_GetWindowID(window_)) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            out.closeRequested = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            out.focusLost = true;
            // A button or key released elsewhere would never arrive here.
            input.releaseAll();
            // Cleared together with the input. A stale finger id would block later left clicks and
            // new fingers.
            mouseDown_ = false;
            fingerId_ = -1;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            out.focusGained = true;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.resized = true;
            break;
          default:
            break;
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // real fingers arrive as finger events
        feedPointer(input, float(e.motion.x), float(e.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        // Mouse and finger share one pointer, so whichever is down first keeps it until its
        // release.
        if (fingerId_ >= 0) break;  // a finger already is touch 0
        feedPointer(input, float(e.button.x), float(e.button.y));
        mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
        input.setPointerDown(mouseDown_);
        break;
      case SDL_FINGERDOWN:
        if (fingerId_ >= 0 || mouseDown_) break;  // only the first finger counts
        fingerId_ = std::int64_t(e.tfinger.fingerId);
        // SDL gives finger positions as fractions of the window: 0.25 in a window 540 wide is
        // point 135, or 270 in reference pixels when there are no bars.
        feedPointer(input, e.tfinger.x * float(width()), e.tfinger.y * float(height()));
        input.setPointerDown(true);
        break;
      case SDL_FINGERMOTION:
        // Moves of further fingers fail this test and cannot drag the pointer away from the first.
        if (std::int64_t(e.tfinger.fingerId) != fingerId_) break;
        feedPointer(input, e.tfinger.x * float(width()), e.tfinger.y * float(height()));
        break;
      case SDL_FINGERUP:
        if (std::int64_t(e.tfinger.fingerId) != fingerId_) break;
        // The position is updated before the release, so the touch ends where the finger was
        // lifted.
        feedPointer(input, e.tfinger.x * float(width()), e.tfinger.y * float(height()));
        input.setPointerDown(false);
        fingerId_ = -1;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Holding a key makes SDL send repeated key-downs; only the first counts as a press.
        if (e.key.repeat) break;
        if (const char* name = keyName(e.key.keysym.scancode)) input.setKey(name, e.type == SDL_KEYDOWN);
        break;
      default:
        break;
    }
  }
  return out;
}

void DesktopWindow::swap() {
  // Anything that reads the finished frame from the back buffer has to do so before this call.
  SDL_GL_SwapWindow(window_);
}

int DesktopWindow::width() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int DesktopWindow::height() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return h;
}

int DesktopWindow::drawableWidth() const {
  int w = 0, h = 0;
  // Counts GL pixels, the unit for viewports and captures, whereas width() and height() count the
  // points that mouse events use.
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int DesktopWindow::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

}  // namespace haul
