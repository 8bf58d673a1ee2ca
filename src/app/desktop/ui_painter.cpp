// ImGui draw-list painting of interface items and world text labels.
#include "app/desktop/ui_painter.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/desktop/window.h"

namespace haul {

namespace {

// Interface text is baked once at this pixel height and scaled when drawn.
constexpr float kUiFontPixels = 64;
// A sans-serif face Debian ships (fonts-dejavu-core); ImGui's own font otherwise.
const char* kUiFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

ImU32 toImColor(const Color& c, float alphaScale) {
  auto ch = [](float v) { return int(std::lround(clamp01(v) * 255.0f)); };
  return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a * alphaScale));
}

// Light text gets a faint drop shadow so it reads over the sky and the road.
ImU32 shadowFor(const Color& c, float alphaScale) {
  float luminance = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
  if (luminance < 0.5f) return 0;
  return IM_COL32(0, 0, 0, int(std::lround(clamp01(c.a * alphaScale) * 90.0f)));
}

}  // namespace

UiPainter::~UiPainter() {
  if (glBackend_) ImGui_ImplOpenGL3_Shutdown();
  if (sdlBackend_) ImGui_ImplSDL2_Shutdown();
  if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
  if (window_) window_->setEventHook(nullptr);
}

bool UiPainter::init(DesktopWindow& window, std::string* error) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini next to the player
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();

  // Widgets (an inspector) keep ImGui's small default font; the interface
  // uses a large one.
  io.Fonts->AddFontDefault();
  if (FILE* f = std::fopen(kUiFontFile, "rb")) {
    std::fclose(f);
    uiFont_ = io.Fonts->AddFontFromFileTTF(kUiFontFile, kUiFontPixels);
  }
  if (!uiFont_) {
    ImFontConfig cfg;
    cfg.SizePixels = kUiFontPixels;
    uiFont_ = io.Fonts->AddFontDefault(&cfg);
  }

  sdlBackend_ = ImGui_ImplSDL2_InitForOpenGL(window.sdlWindow(), window.glContext());
  if (!sdlBackend_) {
    if (error) *error = "cannot start the ImGui SDL2 backend";
    return false;
  }
#ifdef HAUL_GLES
  glBackend_ = ImGui_ImplOpenGL3_Init("#version 300 es");
#else
  glBackend_ = ImGui_ImplOpenGL3_Init("#version 330 core");
#endif
  if (!glBackend_) {
    if (error) *error = "cannot start the ImGui OpenGL backend";
    return false;
  }
  window_ = &window;
  window.setEventHook([](const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    // Only ImGui windows (an inspector) take input; the interface painted
    // here never does.
    const ImGuiIO& imguiIo = ImGui::GetIO();
    switch (e.type) {
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONDOWN:
        return imguiIo.WantCaptureMouse;
      case SDL_KEYDOWN:
        return imguiIo.WantCaptureKeyboard;
      default:
        return false;
    }
  });
  return true;
}

void UiPainter::beginFrame() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
}

void UiPainter::endFrame() {
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void UiPainter::drawText(const std::string& text, float x, float y, float w, float h, float sizePx, int align,
                         ImU32 colour, ImU32 shadow) {
  if (text.empty() || sizePx < 1) return;
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  // Lines are aligned one by one; the block is centred vertically.
  std::vector<std::pair<const char*, const char*>> lines;
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  for (const char* s = begin;;) {
    const char* nl = std::find(s, end, '\n');
    lines.push_back({s, nl});
    if (nl == end) break;
    s = nl + 1;
  }
  const float lineH = sizePx;
  float top = y + (h - lineH * float(lines.size())) * 0.5f;
  const float shadowOffset = std::max(1.0f, sizePx * 0.05f);
  for (const auto& [ls, le] : lines) {
    float tw = uiFont_->CalcTextSizeA(sizePx, 1e9f, 0, ls, le).x;
    float left = align < 0 ? x : align > 0 ? x + w - tw : x + (w - tw) * 0.5f;
    if (shadow) dl->AddText(uiFont_, sizePx, ImVec2(left + shadowOffset, top + shadowOffset), shadow, ls, le);
    dl->AddText(uiFont_, sizePx, ImVec2(left, top), colour, ls, le);
    top += lineH;
  }
}

void UiPainter::paint(const UiList& ui, const UiScale& s) {
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  for (const UiItem& it : ui.items) {
    if (it.w <= 0 && it.h <= 0 && it.kind != UiKind::Text) continue;
    // Reference rectangle (bottom-left origin) to window points (top-left origin).
    ImVec2 tl(s.offsetX + it.x * s.scale, s.offsetY + (UiScale::kRefHeight - it.y - it.h) * s.scale);
    ImVec2 br(tl.x + it.w * s.scale, tl.y + it.h * s.scale);
    const float alpha = it.dimmed ? 0.5f : 1.0f;
    switch (it.kind) {
      case UiKind::Image:
        if (it.round) {
          ImVec2 c((tl.x + br.x) * 0.5f, (tl.y + br.y) * 0.5f);
          float r = std::min(br.x - tl.x, br.y - tl.y) * 0.5f;
          dl->AddCircleFilled(c, r, toImColor(it.color, alpha), 0);
        } else {
          float rounding = std::min(std::min(it.w, it.h) * 0.15f, 28.0f) * s.scale;
          dl->AddRectFilled(tl, br, toImColor(it.color, alpha), rounding);
        }
        break;
      case UiKind::Text:
        drawText(it.text, tl.x, tl.y, br.x - tl.x, br.y - tl.y, it.fontSize * s.scale, it.align,
                 toImColor(it.color, alpha), shadowFor(it.color, alpha));
        break;
      case UiKind::Slider: {
        float rounding = (br.y - tl.y) * 0.5f;
        dl->AddRectFilled(tl, br, toImColor(it.color, alpha), rounding);
        float v = clamp01(it.value);
        if (v > 0) {
          ImVec2 fillBr(tl.x + (br.x - tl.x) * v, br.y);
          dl->AddRectFilled(tl, fillBr, toImColor(it.fillColor, alpha), rounding);
        }
        break;
      }
    }
  }
}

void UiPainter::paintWorldTexts(const RenderList& list, const UiScale& s) {
  if (list.texts.empty()) return;
  const float vw = s.width(), vh = s.height();
  const Mat4 proj = list.camera.projection(vw / std::max(1.0f, vh));
  const Mat4 viewProj = proj * list.camera.view();
  struct Placed {
    const WorldTextItem* item;
    ImVec2 centre;
    float sizePx;
    float depth;
  };
  std::vector<Placed> placed;
  placed.reserve(list.texts.size());
  for (const WorldTextItem& t : list.texts) {
    float w = 0;
    Vec3 ndc = viewProj.project(t.position, &w);
    if (w <= list.camera.nearZ) continue;  // behind or at the camera
    if (std::fabs(ndc.x) > 1.5f || std::fabs(ndc.y) > 1.5f) continue;
    float sizePx = t.size * proj.m[5] / w * vh * 0.5f;
    if (sizePx < 3) continue;
    sizePx = std::min(sizePx, vh * 0.5f);
    ImVec2 c(s.offsetX + (ndc.x * 0.5f + 0.5f) * vw, s.offsetY + (0.5f - ndc.y * 0.5f) * vh);
    placed.push_back({&t, c, sizePx, w});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.depth > b.depth; });
  // Labels belong to the 3D view: one near its edge is cut there, not drawn
  // over the bars beside a portrait view in a wide window.
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  dl->PushClipRect(ImVec2(s.offsetX, s.offsetY), ImVec2(s.offsetX + vw, s.offsetY + vh), true);
  for (const Placed& p : placed) {
    const float big = 1e5f;  // wide enough that centring never clips
    drawText(p.item->text, p.centre.x - big, p.centre.y - p.sizePx * 0.5f, 2 * big, p.sizePx, p.sizePx, 0,
             toImColor(p.item->color, 1), shadowFor(p.item->color, 1));
  }
  dl->PopClipRect();
}

}  // namespace haul
