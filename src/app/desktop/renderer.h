// Draws a RenderList with OpenGL: unit meshes, one directional light, fog
// toward the sky, camera-facing particles. Flat low-poly shading (one colour
// per face).
//
// Contract: main thread only, with the window's GL context current. init()
// once after the context exists and before draw(); the destructor releases
// the GL objects and so must run while that context still exists. The GL
// calls and shaders stay within what OpenGL ES 3.0 also has, so the same code
// can later run on a phone.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/render/render_list.h"

namespace haul {

// A rectangle of the framebuffer in GL pixels (origin bottom left).
struct GlViewport {
  int x = 0, y = 0, w = 1, h = 1;
};

class Renderer {
 public:
  Renderer() = default;
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Compiles the shaders and builds the unit meshes. Returns false and fills
  // `error` when the driver refuses a shader.
  bool init(std::string* error);

  // Clears the framebuffer (framebufferW x framebufferH) to barColor, then the
  // viewport to list.clearColor, and draws the list into the viewport with the
  // viewport's aspect ratio. Leaves depth test and culling off for the overlay.
  void draw(const RenderList& list, int framebufferW, int framebufferH, GlViewport viewport);

  struct Stats {
    int drawCalls = 0;
    int items = 0;
    int particles = 0;
  };
  const Stats& lastStats() const { return stats_; }

  // Linear fog toward the clear colour between these camera distances, at most fogMax strong.
  float fogStart = 60;
  float fogEnd = 300;
  float fogMax = 0.6f;
  Color barColor{0.06f, 0.06f, 0.08f, 1};  // outside the letterboxed viewport

 private:
  struct Mesh {
    unsigned vao = 0, vbo = 0;
    int vertexCount = 0;
    bool closed = true;  // closed meshes are back-face culled
  };
  void buildMesh(MeshKind kind, const std::vector<float>& positions, const std::vector<unsigned short>& indices,
                 bool closed);
  void drawParticles(const RenderList& list, const float* viewProj);

  bool initCalled_ = false;
  bool ready_ = false;
  unsigned meshProgram_ = 0, particleProgram_ = 0;
  unsigned instanceVbo_ = 0;
  unsigned particleVao_ = 0, particleQuadVbo_ = 0, particleInstanceVbo_ = 0;
  Mesh meshes_[6];
  // Mesh uniforms.
  int uViewProj_ = -1, uLightDir_ = -1, uLightColor_ = -1, uAmbient_ = -1, uCameraPos_ = -1, uFogColor_ = -1,
      uFog_ = -1;
  // Particle uniforms.
  int pViewProj_ = -1, pCamRight_ = -1, pCamUp_ = -1, pCameraPos_ = -1, pFogColor_ = -1, pFog_ = -1;
  // Per-frame scratch, kept to reuse its capacity: instance data per bucket
  // (mesh x mirrored x transparent), then all buckets in one upload.
  std::vector<float> buckets_[6][2][2];
  std::vector<std::pair<float, unsigned>> order_;  // (camera distance, item index)
  std::vector<float> upload_;
  std::vector<float> particleData_;
  Stats stats_;
};

}  // namespace haul
