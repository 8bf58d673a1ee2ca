// The desktop play loop: window events to input, the engine's frame, sound
// events to the mixer, the scene and interface drawn, screenshots.
#include "app/desktop/desktop_player.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <thread>

#include "app/desktop/audio_player.h"
#include "app/desktop/inspector.h"
#include "app/desktop/overlay_gate.h"
#include "app/desktop/renderer.h"
#include "app/desktop/screenshot.h"
#include "app/desktop/ui_painter.h"
#include "app/desktop/window.h"
#include "app/game_session.h"
#include "app/input_script.h"
#include "app/play_session.h"
#include "app/store_setting.h"
#include "platform/audio/audio_system.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui_system.h"
#include "platform/util/log.h"

namespace haul {
namespace {

// Turns the command line into options, opens the play session, window and sound, then loops until
// the window closes, the script fails or the quit time comes. Each round reads events into the
// engine's input, advances the game by the wall time passed, and, if a game frame ran, plays its
// sounds, draws the scene and interface, and swaps. Rounds without a game frame or in a pause go
// back early. After the loop the session is finished and the averages are printed.
struct PlayOptions {
  PlaySessionOptions play;
  // Negative means not asked for. number() refuses negative values, so the command line cannot
  // produce this, and 0 is a valid time.
  double screenshotAt = -1;
  std::string screenshotPath;
  double quitAfter = -1;
  std::string inputPath;
  bool inspector = false;
  int windowWidth = 540, windowHeight = 960;  // points
};

const char* kUsage =
    "usage: haul play [--game delivery|idle|walker] [--store FILE] [--scene N] [--fresh] [--store-set "
    "KEY=int:VALUE]... "
    "[--record FILE] [--watch-assets] [--screenshot SECONDS FILE] [--quit-after SECONDS] [--fixed-dt DT] "
    "[--input FILE] [--inspector] [--window WxH] [--assets DIR]";

// Stops at the first bad option and returns false with the reason in problem, without a final full
// stop, which the caller adds.
bool parse(const std::vector<std::string>& args, PlayOptions& o, std::string& problem) {
  std::string assets;
  SessionOptions& session = o.play.session;
  session.game = "delivery";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the option and moves i past it, so the loop does not read the value
    // as an option.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return problem = a + " needs a value", false;
      v = args[++i];
      return true;
    };
    auto number = [&](double& d) {
      std::string v;
      if (!value(v)) return false;
      char* end = nullptr;
      d = std::strtod(v.c_str(), &end);
      // The whole text must be a number: "5s" leaves end on the s and is refused, as are "inf" and
      // "nan".
      if (!end || *end || !std::isfinite(d) || d < 0)
        return problem = a + " takes a number of seconds, not \"" + v + "\"", false;
      return true;
    };
    std::string v;
    if (a == "--game") {
      if (!value(session.game)) return false;
    } else if (a == "--store") {
      if (!value(session.storePath)) return false;
    } else if (a == "--scene") {
      if (!value(session.scene)) return false;
    } else if (a == "--assets") {
      if (!value(assets)) return false;
    } else if (a == "--fresh") {
      session.fresh = true;
    } else if (a == "--store-set") {
      StoreSetting setting;
      if (!value(v)) return false;
      if (!parseStoreSetting(v, setting, problem)) return problem = "--store-set " + problem, false;
      session.storeSettings.push_back(setting);
    } else if (a == "--record") {
      if (!value(o.play.recordPath)) return false;
    } else if (a == "--watch-assets") {
      o.play.watchAssets = true;
    } else if (a == "--screenshot") {
      if (!number(o.screenshotAt) || !value(o.screenshotPath)) return false;
    } else if (a == "--quit-after") {
      if (!number(o.quitAfter)) return false;
    } else if (a == "--fixed-dt") {
      // 0 is refused here because the main loop reads a fixedDt of 0 as no fixed step.
      if (!number(o.play.fixedDt) || o.play.fixedDt <= 0 || o.play.fixedDt > 1)
        return problem = "--fixed-dt takes seconds above 0 and at most 1", false;
    } else if (a == "--input") {
      if (!value(o.inputPath)) return false;
    } else if (a == "--inspector") {
      o.inspector = true;
    } else if (a == "--window") {
      std::string size;
      if (!value(size)) return false;
      int w = 0, h = 0;
      char x = 0, rest = 0;
      // The fourth field only catches trailing text: "540x960" fills three fields and passes,
      // "540x960p" fills four and fails.
      if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x' || w < 200 || h < 200 || w > 8192 ||
          h > 8192)
        return problem = "--window takes WIDTHxHEIGHT in points (200 to 8192 each), not \"" + size + "\"", false;
      o.windowWidth = w;
      o.windowHeight = h;
    } else {
      return problem = "unknown option \"" + a + "\"", false;
    }
  }
  // Looked up after the loop, so --assets may stand anywhere; without it the folder passed is
  // empty.
  session.assetsDir = findAssetsDir(assets);
  return true;
}

// What the mouse does in each game, for the start-up line.
const char* controlsHint(const std::string& game) {
  if (game == "idle") return "click the shop buttons to buy, click anywhere to speed the cars up";
  if (game == "walker") return "drag with the mouse button held to walk, stand on a $ price to pay it";
  // Used for any name other than the two above.
  return "hold the mouse button to drive, release to brake";
}

// The one-sentence problem with a watched file, over the top of the picture.
void drawNotice(const std::string& text, float width) {
  if (text.empty()) return;
  ImDrawList* d = ImGui::GetForegroundDrawList();
  ImFont* font = ImGui::GetFont();
  float size = ImGui::GetFontSize() * 1.2f;
  // 12 points are left free on each side; the box below adds 10 above and below the wrapped text.
  float wrap = width - 24;
  ImVec2 box = font->CalcTextSizeA(size, FLT_MAX, wrap, text.c_str());
  d->AddRectFilled(ImVec2(0, 0), ImVec2(width, box.y + 20), IM_COL32(150, 20, 20, 230));
  d->AddText(font, size, ImVec2(12, 10), IM_COL32(255, 255, 255, 255), text.c_str(), nullptr, wrap);
}

}  // namespace

// Returns 2 for a bad command line or unreadable input script, 1 when the session or window cannot
// be opened or the store still has a save problem at the end, and 0 otherwise.
int runDesktopPlayer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  PlayOptions o;
  std::string problem;
  if (!parse(args, o, problem)) {
    err << "haul play: " << problem << ".\n" << kUsage << "\n";
    return 2;
  }
  if (!o.inputPath.empty() && !readInputScript(o.inputPath, o.play.script, problem)) {
    err << problem << "\n";
    return 2;
  }
  PlaySession play(err);
  std::vector<std::string> problems;
  if (!play.open(o.play, problems)) {
    for (auto& p : problems) err << p << "\n";
    return 1;
  }
  if (!play.storeMessage().empty()) err << play.storeMessage() << "\n";

  // The window is declared before the renderer, painter and inspector, so it is destroyed after
  // them.
  DesktopWindow window;
  Renderer renderer;
  UiPainter painter;
  AudioPlayer audio;
  Inspector inspector;
  OverlayGate gate;
  WindowOptions wo;
  wo.title = "haul - " + o.play.session.game;
  wo.width = o.windowWidth;
  wo.height = o.windowHeight;
  std::string error;
  // The order matters: the renderer and painter are set up only once the window is open. The first
  // failure skips the rest and leaves its reason in error.
  if (!window.open(wo, &error) || !renderer.init(&error) || !painter.init(window, &error)) {
    err << "haul play: the window could not be opened: " << error << "\n";
    return 1;
  }
  // The result can be ignored, since without a device play() does nothing and the game runs
  // silently.
  audio.open(play.engine().assets().soundsDir());
  window.setEventHook([&](const SDL_Event& e) {
    // Key repeats are left out, so holding F1 toggles once.
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat) {
      inspector.toggle();
      return true;
    }
    // While the inspector is closed ImGui gets no events from here, and the gate is released on
    // each event so that no press is carried over from when it was open.
    if (!inspector.isOpen()) {
      gate.release();
      return false;
    }
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) return io.WantCaptureMouse;
        return gate.press(float(e.button.x), float(e.button.y), io.WantCaptureMouse);
      case SDL_FINGERDOWN:
        // SDL gives finger positions as fractions of the window, so they are scaled to the units
        // of mouse positions: 0.5 on a window 540 wide becomes 270.
        return gate.press(e.tfinger.x * float(window.width()), e.tfinger.y * float(window.height()),
                          io.WantCaptureMouse);
      case SDL_MOUSEMOTION:
      case SDL_FINGERMOTION:
        return gate.move(io.WantCaptureMouse);
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) gate.release();
        return false;
      case SDL_FINGERUP:
        gate.release();
        return false;
      case SDL_MOUSEWHEEL:
        return io.WantCaptureMouse;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
      case SDL_TEXTINPUT:
        return io.WantCaptureKeyboard;
      default:
        return false;
    }
  });

  if (o.inspector) inspector.toggle();
  out << "haul: playing " << o.play.session.game << " (" << controlsHint(o.play.session.game) << "; F1 inspector)\n";
  if (!o.play.recordPath.empty()) out << "haul: recording the input to " << o.play.recordPath << "\n";
  if (o.play.watchAssets) out << "haul: watching " << o.play.session.assetsDir << " for changes\n";
  using Clock = std::chrono::steady_clock;
  auto began = Clock::now();
  auto last = began;
  bool paused = false, shot = false;
  float frameMs = 0, drawMs = 0;
  double drawTotal = 0, frameTotal = 0, drawWorst = 0, wallTotal = 0;
  long drawn = 0;
  for (;;) {
    WindowEvents ev = window.pollEvents(play.engine().input());
    if (ev.closeRequested) break;
    if (ev.focusLost && !paused) {
      paused = true;
      // The button may be let go while another window has the focus, so held input is dropped here
      // instead of lasting through the pause.
      play.engine().input().releaseAll();
      play.engine().setApplicationPaused(true);  // writes the store; the modules log it
    }
    if (ev.focusGained && paused) {
      paused = false;
      play.engine().setApplicationPaused(false);
    }
    auto now = Clock::now();
    double wall = std::chrono::duration<double>(now - last).count();
    // Updated on paused rounds too, so time spent away never reaches advance(): the first frame
    // after a pause gets about one 30 ms round, not the whole absence.
    last = now;
    // Runs before the pause check, so file changes are still looked for while the window is in the
    // background.
    play.watchTick(std::chrono::duration<double>(now - began).count());
    // With a fixed step the game keeps advancing without focus, so such a run does not stall when
    // another window comes to the front.
    if (paused && o.play.fixedDt == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      continue;
    }
    auto t0 = Clock::now();
    int ran = play.advance(wall);
    auto t1 = Clock::now();
    if (!play.scriptProblem().empty()) {
      err << o.inputPath << ": " << play.scriptProblem() << ".\n";
      break;
    }
    if (ran == 0) {  // a fast display: nothing new to draw until a game frame is due
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    Engine& engine = play.engine();
    for (const SoundEvent& s : engine.audio().drain()) audio.play(s.clip, s.volume);

    // Texts, interface and notice are laid out in points, the scene viewport in pixels; the two
    // differ on a high-density display.
    UiScale points = window.uiScale();
    UiScale pixels = window.uiScalePixels();
    GlViewport vp{int(pixels.offsetX), int(pixels.offsetY), int(pixels.width()), int(pixels.height())};
    renderer.draw(engine.renderList(), window.drawableWidth(), window.drawableHeight(), vp);
    painter.beginFrame();
    painter.paintWorldTexts(engine.renderList(), points);
    painter.paint(engine.uiList(), points);
    // These are the times of the previous drawn frame, since this one is not measured until its
    // drawing is done.
    inspector.draw(engine, frameMs, drawMs);
    // A save that stops working is shown at once, above any other notice,
    // for as long as it lasts.
    const std::string& saveProblem = engine.store().saveProblem();
    drawNotice(saveProblem.empty()     ? play.notice()
               : play.notice().empty() ? saveProblem
                                       : saveProblem + "\n" + play.notice(),
               float(window.width()));
    painter.endFrame();
    // Set once the inspector has been drawn, so presses polled in the next round are tested
    // against where its windows now are.
    gate.setRects(inspector.windowRects());
    auto t2 = Clock::now();
    frameMs = std::chrono::duration<float, std::milli>(t1 - t0).count();
    drawMs = std::chrono::duration<float, std::milli>(t2 - t1).count();
    if (engine.frameCount() > 1) {  // the first frame compiles shaders
      ++drawn;
      drawTotal += drawMs;
      frameTotal += frameMs;
      drawWorst = std::max(drawWorst, static_cast<double>(drawMs));
    }

    // Taken before the swap, because the back buffer's content is undefined afterwards. shot keeps
    // it to one attempt, even if writing fails.
    if (!shot && o.screenshotAt >= 0 && engine.time() >= o.screenshotAt) {
      shot = true;
      if (!writeScreenshotPng(o.screenshotPath, window.drawableWidth(), window.drawableHeight(), &error))
        err << "haul play: " << o.screenshotPath << ": the screenshot could not be written: " << error << "\n";
      else
        out << "haul: screenshot at " << engine.time() << " s: " << o.screenshotPath << " (draw " << drawMs << " ms)\n";
    }
    window.swap();
    // Uses the same condition as the totals above, so dividing all of them by drawn is right.
    if (engine.frameCount() > 1) wallTotal += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // Checked after the screenshot, so asking for both at 5 s still writes the picture before
    // leaving.
    if (o.quitAfter >= 0 && engine.time() >= o.quitAfter) break;
    // A level picked in the inspector starts after the frame that drew the list.
    if (int pick = inspector.takeLevelRequest(); pick >= 0) play.loadLevel(pick);
  }
  if (!play.finish(problem)) err << "haul play: " << problem << ".\n";
  // Read after finish(), so a save problem that arises there also reaches the exit code.
  const std::string& unsaved = play.engine().store().saveProblem();
  if (!unsaved.empty()) err << unsaved << "\n";
  // Nothing is counted when the run ends within its first frame, and the averages would divide by
  // zero.
  if (drawn > 0) {
    double n = static_cast<double>(drawn);
    out << "haul: " << drawn << " frames, game " << frameTotal / n << " ms, drawing " << drawTotal / n
        << " ms on average (worst " << drawWorst << " ms), whole frame with the swap " << wallTotal / n << " ms, at "
        << window.drawableWidth() << " x " << window.drawableHeight() << "\n";
  }
  return unsaved.empty() ? 0 : 1;
}

}  // namespace haul
