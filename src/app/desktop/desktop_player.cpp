// The desktop play loop: window events to input, the engine's frame, sound
// events to the mixer, the scene and interface drawn, screenshots.
#include "app/desktop/desktop_player.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <chrono>
#include <cmath>
#include <ostream>
#include <thread>

#include "app/desktop/audio_player.h"
#include "app/desktop/inspector.h"
#include "app/desktop/renderer.h"
#include "app/desktop/screenshot.h"
#include "app/desktop/ui_painter.h"
#include "app/desktop/window.h"
#include "app/game_session.h"
#include "app/input_script.h"
#include "platform/audio/audio_system.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui_system.h"
#include "platform/util/log.h"

namespace haul {
namespace {

struct PlayOptions {
  SessionOptions session;
  double screenshotAt = -1;
  std::string screenshotPath;
  double quitAfter = -1;
  double fixedDt = 0;  // 0: wall clock, clamped to 1/3 s
  std::string inputPath;
  bool inspector = false;
};

bool parse(const std::vector<std::string>& args, PlayOptions& o, std::string& problem) {
  std::string assets;
  o.session.game = "delivery";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
      if (!end || *end || !std::isfinite(d) || d < 0) return problem = a + " takes a number of seconds, not \"" + v + "\"", false;
      return true;
    };
    if (a == "--game") {
      if (!value(o.session.game)) return false;
    } else if (a == "--store") {
      if (!value(o.session.storePath)) return false;
    } else if (a == "--scene") {
      if (!value(o.session.scene)) return false;
    } else if (a == "--assets") {
      if (!value(assets)) return false;
    } else if (a == "--fresh") {
      o.session.fresh = true;
    } else if (a == "--screenshot") {
      if (!number(o.screenshotAt) || !value(o.screenshotPath)) return false;
    } else if (a == "--quit-after") {
      if (!number(o.quitAfter)) return false;
    } else if (a == "--fixed-dt") {
      if (!number(o.fixedDt) || o.fixedDt <= 0 || o.fixedDt > 1) return problem = "--fixed-dt takes seconds above 0 and at most 1", false;
    } else if (a == "--input") {
      if (!value(o.inputPath)) return false;
    } else if (a == "--inspector") {
      o.inspector = true;
    } else {
      return problem = "unknown option \"" + a + "\"", false;
    }
  }
  o.session.assetsDir = findAssetsDir(assets);
  return true;
}

}  // namespace

int runDesktopPlayer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  PlayOptions o;
  std::string problem;
  if (!parse(args, o, problem)) {
    err << "haul play: " << problem << ".\nusage: haul play [--game delivery|idle|walker] [--store FILE] [--scene N] "
           "[--screenshot SECONDS FILE] [--quit-after SECONDS] [--fixed-dt DT] [--input FILE] [--inspector] [--assets DIR]\n";
    return 2;
  }
  std::vector<InputEvent> script;
  if (!o.inputPath.empty() && !readInputScript(o.inputPath, script, problem)) {
    err << problem << "\n";
    return 2;
  }
  GameSession session;
  std::vector<std::string> problems;
  if (!session.open(o.session, problems)) {
    for (auto& p : problems) err << p << "\n";
    return 1;
  }
  if (!session.storeMessage().empty()) err << session.storeMessage() << "\n";
  Engine& engine = session.engine();

  DesktopWindow window;
  Renderer renderer;
  UiPainter painter;
  AudioPlayer audio;
  Inspector inspector;
  WindowOptions wo;
  wo.title = "haul - " + o.session.game;
  std::string error;
  if (!window.open(wo, &error) || !renderer.init(&error) || !painter.init(window, &error)) {
    err << "haul play: the window could not be opened: " << error << "\n";
    return 1;
  }
  audio.open(engine.assets().soundsDir());
  window.setEventHook([&](const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat) {
      inspector.toggle();
      return true;
    }
    if (!inspector.isOpen()) return false;
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO& io = ImGui::GetIO();
    bool mouse = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEWHEEL;
    bool keys = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
    return (mouse && io.WantCaptureMouse) || (keys && io.WantCaptureKeyboard);
  });

  if (o.inspector) inspector.toggle();
  out << "haul: playing " << o.session.game << " (hold the mouse button to drive, release to brake; F1 inspector)\n";
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  bool paused = false, shot = false;
  InputScriptPlayer player(script);
  float frameMs = 0, drawMs = 0;
  double drawTotal = 0, frameTotal = 0, drawWorst = 0, wallTotal = 0;
  long drawn = 0;
  Input& in = engine.input();
  for (;;) {
    WindowEvents ev = window.pollEvents(in);
    if (ev.closeRequested) break;
    if (ev.focusLost && !paused) {
      paused = true;
      in.releaseAll();
      engine.store().commit();
    }
    if (ev.focusGained) paused = false;
    auto now = Clock::now();
    double wall = std::chrono::duration<double>(now - last).count();
    last = now;
    if (paused && o.fixedDt == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      continue;
    }
    float dt = o.fixedDt > 0 ? static_cast<float>(o.fixedDt) : static_cast<float>(std::min(wall, 1.0 / 3.0));
    // Scripted input (tests, screenshots) on the game clock.
    if (!player.feed(engine, problem)) {
      err << o.inputPath << ": " << problem << ".\n";
      break;
    }
    auto t0 = Clock::now();
    engine.frame(dt);
    auto t1 = Clock::now();
    for (const SoundEvent& s : engine.audio().drain()) audio.play(s.clip, s.volume);

    UiScale points = window.uiScale();
    UiScale pixels = window.uiScalePixels();
    GlViewport vp{int(pixels.offsetX), int(pixels.offsetY), int(pixels.width()), int(pixels.height())};
    renderer.draw(engine.renderList(), window.drawableWidth(), window.drawableHeight(), vp);
    painter.beginFrame();
    painter.paintWorldTexts(engine.renderList(), points);
    painter.paint(engine.uiList(), points);
    inspector.draw(engine, frameMs, drawMs);
    painter.endFrame();
    auto t2 = Clock::now();
    frameMs = std::chrono::duration<float, std::milli>(t1 - t0).count();
    drawMs = std::chrono::duration<float, std::milli>(t2 - t1).count();
    if (engine.frameCount() > 1) {  // the first frame compiles shaders
      ++drawn;
      drawTotal += drawMs;
      frameTotal += frameMs;
      drawWorst = std::max(drawWorst, static_cast<double>(drawMs));
    }

    if (!shot && o.screenshotAt >= 0 && engine.time() >= o.screenshotAt) {
      shot = true;
      if (!writeScreenshotPng(o.screenshotPath, window.drawableWidth(), window.drawableHeight(), &error))
        err << "haul play: " << o.screenshotPath << ": the screenshot could not be written: " << error << "\n";
      else
        out << "haul: screenshot at " << engine.time() << " s: " << o.screenshotPath << " (draw " << drawMs << " ms)\n";
    }
    window.swap();
    if (engine.frameCount() > 1) wallTotal += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (o.quitAfter >= 0 && engine.time() >= o.quitAfter) break;
  }
  engine.store().commit();
  if (drawn > 0) {
    const auto frames = static_cast<double>(drawn);
    out << "haul: " << drawn << " frames, game " << frameTotal / frames << " ms, drawing " << drawTotal / frames
        << " ms on average (worst " << drawWorst << " ms), whole frame with the swap " << wallTotal / frames << " ms, at "
        << window.drawableWidth() << " x " << window.drawableHeight() << "\n";
  }
  return 0;
}

}  // namespace haul
