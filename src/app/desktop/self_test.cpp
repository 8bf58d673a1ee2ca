// Sample street scene and interface drawn through the desktop pieces, then captured.
#include "app/desktop/self_test.h"

#include <SDL.h>
// Runs the real window, renderer, interface painter and audio player through up to 30 frames, then
// reports by text, PNG and exit code. runDesktopSelfTest rebuilds the scene and the interface
// lists from the frame number, so a given frame holds the same content however fast the machine
// is. The 3D view is drawn first, the interface goes over it, and the capture is taken before the
// swap. pushClick goes through SDL's queue, so its click reaches Input by the path of a real one.
// A wrong click is only remembered in the loop and fails the run at the end, after the timings are
// printed.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/desktop/audio_player.h"
#include "app/desktop/renderer.h"
#include "app/desktop/screenshot.h"
#include "app/desktop/ui_painter.h"
#include "app/desktop/window.h"
#include "platform/input/input.h"

namespace haul {

namespace {

void add(RenderList& l, MeshKind mesh, Vec3 pos, Vec3 scale, Color c, Quat rot = Quat::identity()) {
  l.items.push_back({mesh, Mat4::trs(pos, rot, scale), c});
}

// A road with trees, houses, a crosswalk, a speed sign and a loaded truck at
// distance `truckZ`; a few hundred items, about what a delivery level has.
void buildScene(RenderList& l, float truckZ, float time) {
  // The caller hands in the same list every frame, so it has to start empty or the old items would
  // be drawn again.
  l.clear();
  const Color grass{0.47f, 0.72f, 0.36f}, road{0.36f, 0.37f, 0.41f}, road2{0.39f, 0.40f, 0.44f};
  const Color white{0.95f, 0.95f, 0.95f}, curb{0.78f, 0.78f, 0.74f};
  // The grass lies at -0.05, level with the underside of the road boxes, whose tops are at 0.05.
  add(l, MeshKind::Plane, {0, -0.05f, 120}, {40, 1, 40}, grass);
  for (int i = 0; i < 30; ++i) {
    // Centres of segments 10 long that meet end to end: i = 0 gives -15, covering -20 to -10, and
    // i = 29 gives 275, ending at 280.
    float z = -20.0f + float(i) * 10.0f + 5.0f;
    add(l, MeshKind::Box, {0, 0, z}, {8, 0.1f, 10}, (i % 2) ? road : road2);
    // The dash spans 0.05 to 0.07 in height, so it rests on the road top instead of sharing its
    // plane, which would flicker.
    add(l, MeshKind::Box, {0, 0.06f, z}, {0.25f, 0.02f, 4}, white);
    // The curbs cover 4.0 to 4.4 on each side, starting where the 8 wide road ends.
    add(l, MeshKind::Box, {-4.2f, 0.1f, z}, {0.4f, 0.3f, 10}, curb);
    add(l, MeshKind::Box, {4.2f, 0.1f, z}, {0.4f, 0.3f, 10}, curb);
  }
  for (int i = 0; i < 7; ++i)  // crosswalk stripes
    add(l, MeshKind::Box, {-3.0f + float(i), 0.07f, 40}, {0.5f, 0.02f, 3}, white);
  for (int i = 0; i < 25; ++i) {
    float z = float(i) * 12.0f - 10.0f;
    for (float side : {-1.0f, 1.0f}) {
      // The remainder runs through 0, 1, 2, so the trees stand 9, 10 or 11 from the middle of the
      // road.
      float x = side * (9.0f + float((i * 7) % 3));
      add(l, MeshKind::Cylinder, {x, 0.8f, z}, {0.4f, 1.6f, 0.4f}, {0.45f, 0.3f, 0.18f});
      // Crowns are 2.0, 2.3 or 2.6 across. Even the smallest reaches down to 1.4, below the
      // trunk's top at 1.6, so no gap shows.
      add(l, MeshKind::Sphere, {x, 2.4f, z}, Vec3::one() * (2.0f + 0.3f * float(i % 3)),
          {0.2f, 0.55f + 0.05f * float(i % 2), 0.25f});
    }
  }
  const Color houses[4] = {{0.93f, 0.75f, 0.52f}, {0.85f, 0.55f, 0.5f}, {0.6f, 0.7f, 0.85f}, {0.9f, 0.9f, 0.82f}};
  for (int i = 0; i < 20; ++i)
    for (float side : {-1.0f, 1.0f}) {
      // Heights run from 4 to 10. For i = 0 the left house is 4 high and the right one 7. Placing
      // the centre at half the height keeps the base at 0.
      float h = 4.0f + float((i * 5 + (side > 0 ? 3 : 0)) % 7);
      // The right side takes the next colour, so houses facing each other differ. The turn stays
      // within -4 to 4 degrees.
      add(l, MeshKind::Box, {side * 17, h * 0.5f, float(i) * 15.0f}, {7, h, 9}, houses[(i + (side > 0)) % 4],
          Quat::euler(0, float((i * 13) % 9) - 4.0f, 0));
    }
  // Speed sign with its label.
  add(l, MeshKind::Cylinder, {5.2f, 1.5f, 30}, {0.15f, 3, 0.15f}, {0.6f, 0.6f, 0.62f});
  add(l, MeshKind::Box, {5.2f, 3.2f, 30}, {1.4f, 1.0f, 0.1f}, {0.95f, 0.95f, 0.95f});
  // The label is placed at 29.9, just before the plate's near face at 29.95 as seen by the camera,
  // which looks toward larger z.
  l.texts.push_back({{5.2f, 3.2f, 29.9f}, "25mph", {0.9f, 0.1f, 0.1f}, 0.55f});
  // Pedestrians waiting at the crosswalk.
  const Color shirts[3] = {{0.95f, 0.8f, 0.2f}, {0.3f, 0.5f, 0.95f}, {0.9f, 0.35f, 0.6f}};
  for (int i = 0; i < 3; ++i)
    add(l, MeshKind::Capsule, {-5.0f + float(i) * 0.9f, 0.9f, 40.5f}, {0.5f, 0.45f, 0.5f}, shirts[i]);

  // The truck: red cab, blue bed, wheels, brake lamps and 96 boxes of cargo.
  const Color red{0.86f, 0.16f, 0.14f}, blue{0.15f, 0.35f, 0.85f}, tyre{0.12f, 0.12f, 0.13f};
  // The cab reaches from 2.0 to 3.8 ahead of truckZ and the bed from -3.2 to 2.0, so they meet
  // without overlapping. The windscreen and the brake lamps stick out slightly past those ends to
  // stay visible.
  add(l, MeshKind::Box, {0, 1.5f, truckZ + 2.9f}, {2.4f, 2.0f, 1.8f}, red);
  add(l, MeshKind::Box, {0, 1.9f, truckZ + 3.81f}, {2.0f, 0.8f, 0.05f}, {0.15f, 0.2f, 0.28f});
  add(l, MeshKind::Box, {0, 0.75f, truckZ - 0.6f}, {2.6f, 0.4f, 5.2f}, blue);
  // A cylinder stands upright by default, so the 90 degree roll lays its axis across the truck.
  // The scale then means 1.0 across and 0.4 wide.
  for (float x : {-1.25f, 1.25f})
    for (float z : {-2.2f, -0.8f, 2.9f})
      add(l, MeshKind::Cylinder, {x, 0.5f, truckZ + z}, {1.0f, 0.4f, 1.0f}, tyre, Quat::euler(0, 0, 90));
  for (float x : {-1.0f, 1.0f})
    add(l, MeshKind::Box, {x, 0.8f, truckZ - 3.22f}, {0.4f, 0.2f, 0.05f}, {1.0f, 0.15f, 0.1f});
  // Boxes of 0.55 at a spacing of 0.58 leave gaps of 0.03 across and upward. The lowest layer
  // starts at 0.985, just over the bed's top at 0.95.
  for (int y = 0; y < 4; ++y)
    for (int z = 0; z < 6; ++z)
      for (int x = 0; x < 4; ++x) {
        // Neighbouring boxes differ by one in x + y + z, so shades 0.9 and 1.0 alternate and
        // single boxes stay distinguishable.
        float shade = 0.9f + 0.1f * float((x + y + z) % 2);
        add(l, MeshKind::Box, {-0.87f + float(x) * 0.58f, 1.26f + float(y) * 0.58f, truckZ - 2.9f + float(z) * 0.8f},
            {0.55f, 0.55f, 0.55f}, {0.82f * shade, 0.6f * shade, 0.36f * shade});
      }
  // A coin fountain behind the truck.
  for (int i = 0; i < 24; ++i) {
    float a = float(i) * 0.7f + time * 2.0f;
    // The wrap at 1 restarts each coin at the bottom. Coin 3 at time 0 has 1.11, which becomes
    // 0.11, so it sits at 2.83 with opacity 0.945. Over a full rise it goes from 2.5 to 5.5 and
    // fades to half.
    float up = std::fmod(float(i) * 0.37f + time, 1.0f);
    l.particles.push_back({{std::cos(a) * 1.2f, 2.5f + up * 3.0f, truckZ - 4.5f + std::sin(a) * 0.6f},
                           0.35f,
                           {1.0f, 0.82f, 0.2f, 1.0f - up * 0.5f}});
  }

  CameraView& cam = l.camera;
  // Both the eye and the aim point move with truckZ, so the viewing direction stays (0, -9, 20)
  // and the truck keeps its place in the picture.
  cam.position = {0, 10, truckZ - 12};
  cam.rotation = Quat::lookRotation(Vec3{0, 1, truckZ + 8} - cam.position);
  cam.fovY = 60;
}

// Positions are reference pixels in the 1080 x 1920 layout, y up. Items are painted in list order,
// so a panel has to be added before the text on it.
void buildInterface(UiList& ui, int money, float progress) {
  ui.clear();
  auto image = [&](float x, float y, float w, float h, Color c, bool round = false, bool dimmed = false) {
    UiItem it;
    it.kind = UiKind::Image;
    it.x = x, it.y = y, it.w = w, it.h = h;
    it.color = c;
    it.round = round;
    it.dimmed = dimmed;
    ui.items.push_back(it);
  };
  // An align of 0 centres the text in its rectangle and 1 sets it against the right edge, so the
  // money grows leftward toward the coin.
  auto text = [&](float x, float y, float w, float h, const std::string& s, float size, int align,
                  Color c = Color::white(), bool dimmed = false) {
    UiItem it;
    it.kind = UiKind::Text;
    it.x = x, it.y = y, it.w = w, it.h = h;
    it.text = s;
    it.fontSize = size;
    it.align = align;
    it.color = c;
    it.dimmed = dimmed;
    ui.items.push_back(it);
  };
  // Money counter, top right.
  image(690, 1770, 360, 110, {0, 0, 0, 0.35f});
  image(705, 1785, 80, 80, {1.0f, 0.8f, 0.15f}, true);
  text(795, 1770, 230, 110, std::to_string(money), 72, 1);
  // Level gauge, top left.
  text(40, 1830, 560, 70, "Level 3", 52, 0);
  // Built by hand because neither helper sets a value. It spans the same x range as the label
  // above, which is therefore centred over it.
  UiItem gauge;
  gauge.kind = UiKind::Slider;
  gauge.x = 40, gauge.y = 1780, gauge.w = 560, gauge.h = 44;
  gauge.color = {0.1f, 0.1f, 0.12f, 0.55f};
  gauge.value = progress;
  ui.items.push_back(gauge);
  // Finish panel with a refused and an accepted button.
  image(90, 40, 900, 360, {0.1f, 0.12f, 0.18f, 0.85f});
  text(90, 270, 900, 110, "Delivered!", 88, 0, {1.0f, 0.85f, 0.25f});
  text(90, 225, 900, 50, "score 960", 44, 0);
  // The painter halves the opacity of dimmed items one by one, so the button and its caption both
  // need the flag.
  image(140, 70, 380, 130, {0.95f, 0.55f, 0.15f}, false, true);
  text(140, 70, 380, 130, "Claim x3", 60, 0, Color::white(), true);
  image(560, 70, 380, 130, {0.25f, 0.78f, 0.35f});
  text(560, 70, 380, 130, "NEXT", 68, 0);
}

// Puts a left-button press (or release) a quarter into the window from its top
// left, with Space, into SDL's queue.
void pushClick(DesktopWindow& window, bool down) {
  // Zeroed events matter here: pollEvents drops mouse events marked as coming from touch and key
  // events marked as repeats, and zero is neither.
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.windowID = SDL_GetWindowID(window.sdlWindow());
  // Mouse events carry window points, not drawable pixels, so the size comes from width() and
  // height().
  m.motion.x = window.width() / 4;
  m.motion.y = window.height() / 4;
  SDL_PushEvent(&m);
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(window.sdlWindow());
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = window.width() / 4;
  e.button.y = window.height() / 4;
  SDL_PushEvent(&e);
  SDL_Event k{};
  k.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  k.key.windowID = e.button.windowID;
  k.key.state = e.button.state;
  // keyName looks only at the scancode, so this field is the one that makes the key arrive as
  // Space.
  k.key.keysym.scancode = SDL_SCANCODE_SPACE;
  k.key.keysym.sym = SDLK_SPACE;
  SDL_PushEvent(&k);
}

}  // namespace

int runDesktopSelfTest(const std::string& pngPath) {
  // The declaration order matters: destruction runs in reverse, so the painter and the renderer
  // release their GL objects, and the painter removes its event hook, while the window and its
  // context still exist.
  DesktopWindow window;
  std::string error;
  WindowOptions options;
  options.title = "haul self-test";
  options.vsync = false;  // measure the work, not the display's rate
  if (!window.open(options, &error)) {
    std::fprintf(stderr, "haul: %s\n", error.c_str());
    return 1;
  }
  Renderer renderer;
  if (!renderer.init(&error)) {
    std::fprintf(stderr, "haul: %s\n", error.c_str());
    return 1;
  }
  UiPainter painter;
  if (!painter.init(window, &error)) {
    std::fprintf(stderr, "haul: %s\n", error.c_str());
    return 1;
  }
  AudioPlayer audio;
  const char* assets = std::getenv("HAUL_ASSETS");
  std::filesystem::path soundsDir = std::filesystem::path(assets ? assets : "assets") / "sounds";
  // The result is not checked, because a run without sound is allowed. The state is printed at the
  // end instead.
  audio.open(soundsDir.string());

  std::printf("self-test: GL %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  Input input;
  RenderList scene;
  UiList ui;
  const int frames = 30;
  std::vector<double> ms, sceneMs;  // whole frame; the 3D part of it
  // Take what the display sent on opening (the real pointer entering) first.
  SDL_Delay(50);
  window.pollEvents(input);
  // The expected place is 1080 / 4 = 270 across and 1920 * 3 / 4 = 1440 up, with 3 pixels of slack
  // for the integer division in pushClick. It holds only while the window has the interface's 9:16
  // shape, because side bars would shift the mapping.
  bool inputOk = true;
  for (int f = 0; f < frames; ++f) {
    // Events are queued before the poll so that the same frame sees them. The press is checked in
    // frame 0; the release goes out in frame 1 and is checked in frame 2.
    if (f == 0) pushClick(window, true);
    if (f == 1) pushClick(window, false);
    WindowEvents ev = window.pollEvents(input);
    input.beginFrame();
    if (ev.closeRequested) break;
    // The press is touch 0 a quarter in from the interface's top left (y up),
    // and Space is seen as held while it is down.
    if (f == 0)
      inputOk = input.touchCount() == 1 && input.touchBegan() && input.getKey("Space") &&
                std::fabs(input.getTouch(0).position.x - 270) < 3 && std::fabs(input.getTouch(0).position.y - 1440) < 3;
    if (f == 2) inputOk = inputOk && input.touchCount() == 0 && !input.getKey("Space");
    float t = float(f) / 60.0f;
    // Time counts frames, not seconds passed. The last frame, 29, has the truck at about 4.83, the
    // money at 1490 and the gauge at 0.59.
    buildScene(scene, t * 10.0f, t);
    buildInterface(ui, 1200 + f * 10, 0.3f + 0.01f * float(f));
    if (f == 1) audio.play("audio5", 0.5f);

    auto start = std::chrono::steady_clock::now();
    UiScale points = window.uiScale();
    UiScale pixels = window.uiScalePixels();
    // GL counts y from the bottom and UiScale from the top, but the bars are equal on both sides,
    // so offsetY serves for either.
    GlViewport vp{int(pixels.offsetX), int(pixels.offsetY), int(pixels.width()), int(pixels.height())};
    renderer.draw(scene, window.drawableWidth(), window.drawableHeight(), vp);
    // Waits until the GPU is done. Without it the clock would mostly measure handing over the
    // commands, and scene work would be counted as interface time.
    glFinish();
    auto mid = std::chrono::steady_clock::now();
    painter.beginFrame();
    painter.paintWorldTexts(scene, points);
    painter.paint(ui, points);
    painter.endFrame();
    glFinish();
    auto end = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    sceneMs.push_back(std::chrono::duration<double, std::milli>(mid - start).count());

    // The capture follows the end timestamp, so it does not add to the frame time.
    if (f == frames - 1 && !writeScreenshotPng(pngPath, window.drawableWidth(), window.drawableHeight(), &error)) {
      std::fprintf(stderr, "haul: %s\n", error.c_str());
      return 1;
    }
    window.swap();
  }
  if (ms.empty()) {
    std::fprintf(stderr, "haul: the self-test window was closed before the first frame\n");
    return 1;
  }
  // The first frames include shader compilation by the driver; report them apart.
  double first = ms.front();
  // Drops up to three frames but keeps at least one, which the divisions and rest.back() below
  // rely on: 30 frames leave 27, two leave one, and a single frame is kept.
  std::vector<double> rest(ms.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(ms.size() - 1, 3)), ms.end());
  // Sorting puts the maximum last and the median in the middle, index 13 of 27. It also loses the
  // frame order, so the scene times are summed from their own list.
  std::sort(rest.begin(), rest.end());
  double sum = 0;
  for (double v : rest) sum += v;
  const Renderer::Stats& st = renderer.lastStats();
  std::printf(
      "self-test: %dx%d, %d items, %d particles, %d draw calls; first frame %.1f ms, "
      "then mean %.2f ms, median %.2f ms, max %.2f ms over %zu frames\n",
      window.drawableWidth(), window.drawableHeight(), st.items, st.particles, st.drawCalls, first,
      sum / double(rest.size()), rest[rest.size() / 2], rest.back(), rest.size());
  double sceneSum = 0;
  // Starts after the dropped frames, at index 3 for a full run, so both sums cover the same frames
  // and their difference is the interface's share.
  for (size_t i = ms.size() - rest.size(); i < sceneMs.size(); ++i) sceneSum += sceneMs[i];
  std::printf("self-test: of which 3D scene mean %.2f ms, interface mean %.2f ms\n", sceneSum / double(rest.size()),
              (sum - sceneSum) / double(rest.size()));
  std::printf("self-test: input %s\n", inputOk ? "ok" : "WRONG");
  std::printf("self-test: sound %s, %d clips\n", audio.hasDevice() ? "on" : "off", audio.clipCount());
  std::printf("self-test: wrote %s\n", pngPath.c_str());
  if (!inputOk) {
    std::fprintf(stderr, "haul: a click in the window did not reach the game as a touch at its place\n");
    return 1;
  }
  return 0;
}

}  // namespace haul
