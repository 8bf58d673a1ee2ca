// Instanced OpenGL drawing of the render list: one draw per mesh kind and state.
#include "app/desktop/renderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace haul {

namespace {

// Shaders are written once for both GLSL 3.30 core and GLSL ES 3.00.
#ifdef HAUL_GLES
const char* kShaderHeader = "#version 300 es\nprecision highp float;\n";
#else
const char* kShaderHeader = "#version 330 core\n";
#endif

// Flat shading done per vertex: every vertex of a face carries the face's
// normal and the light is directional, so a face is one colour and the
// fragment shader only writes it (fragment work is what a software
// rasteriser pays for). Fog is per vertex too; big meshes are subdivided.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aWorld0;
layout(location = 3) in vec4 aWorld1;
layout(location = 4) in vec4 aWorld2;
layout(location = 5) in vec4 aWorld3;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFog;
out vec4 vColor;
void main() {
  vec4 wp = mat4(aWorld0, aWorld1, aWorld2, aWorld3) * vec4(aPos, 1.0);
  // The cofactor matrix turns normals correctly under non-uniform scale.
  vec3 c0 = aWorld0.xyz, c1 = aWorld1.xyz, c2 = aWorld2.xyz;
  vec3 n = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1)) * aNormal;
  float len = length(n);
  n = len > 1e-12 ? n / len : vec3(0.0, 1.0, 0.0);
  vec3 toCamera = uCameraPos - wp.xyz;
  if (dot(n, toCamera) < 0.0) n = -n;  // the side of a plane or quad that is seen
  float diffuse = max(dot(n, -uLightDir), 0.0);
  float sky = 0.8 + 0.2 * n.y;
  vec3 c = aColor.rgb * (uAmbient * sky + uLightColor * diffuse);
  float f = clamp((length(toCamera) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0) * uFog.z;
  vColor = vec4(mix(c, uFogColor, f), aColor.a);
  gl_Position = uViewProj * wp;
}
)";

const char* kMeshFragment = R"(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

// Builds a quad that faces the camera. Corners run from -0.5 to 0.5, so the size is the full
// width: with size 2, a corner at 0.5 lies one unit from the centre along that axis.
const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPosSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vec3 p = aPosSize.xyz + (uCamRight * aCorner.x + uCamUp * aCorner.y) * aPosSize.w;
  vCorner = aCorner;
  vColor = aColor;
  vWorld = p;
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Cuts the quad down to a shaded disc. r is 0 at the centre and 1 at the middle of an edge, while
// a corner gives about 1.41 and is discarded. Brightness falls from 1.05 at the centre to 0.8 at
// the rim.
const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFog;
layout(location = 0) out vec4 fragColor;
void main() {
  float r = length(vCorner) * 2.0;
  if (r > 1.0) discard;
  vec3 c = vColor.rgb * (1.05 - 0.25 * r);
  float f = clamp((length(uCameraPos - vWorld) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0) * uFog.z;
  fragColor = vec4(mix(c, uFogColor, f), vColor.a);
}
)";

// Mesh kinds in drawing order: the big planes (ground) last, when most of
// their pixels are already covered.
constexpr int kDrawOrder[6] = {int(MeshKind::Box),     int(MeshKind::Cylinder), int(MeshKind::Sphere),
                               int(MeshKind::Capsule), int(MeshKind::Quad),     int(MeshKind::Plane)};

// The attribute stride, the bucket contents and the instance count in draw all rest on this
// number, so a new per-instance value must change them together.
constexpr int kInstanceFloats = 20;  // world matrix (16) + colour (4)
constexpr int kParticleFloats = 8;   // position + size, colour

// Returns 0 on failure, with the shader already deleted and the log in error, which may be null.
unsigned compileShader(GLenum type, const char* body, std::string* error) {
  GLuint s = glCreateShader(type);
  // The header must be the first string, since GLSL accepts nothing but blanks and comments before
  // #version.
  const char* sources[2] = {kShaderHeader, body};
  glShaderSource(s, 2, sources, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    if (error) *error = std::string("shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Returns 0 on failure and leaves nothing behind for the caller to delete.
unsigned linkProgram(const char* vs, const char* fs, std::string* error) {
  GLuint v = compileShader(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = compileShader(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; GL frees it together with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string("shader program does not link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Three floats per position and three indices per triangle. The largest mesh made here is the
// plane with 121 vertices, so 16-bit indices are ample.
struct MeshData {
  std::vector<float> positions;
  std::vector<unsigned short> indices;
};

// Turns every triangle of a convex mesh around the origin to wind
// counter-clockwise seen from outside.
void orientOutward(MeshData& m) {
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    auto at = [&](unsigned short idx) {
      return Vec3{m.positions[static_cast<size_t>(idx * 3)], m.positions[static_cast<size_t>(idx * 3 + 1)],
                  m.positions[static_cast<size_t>(idx * 3 + 2)]};
    };
    Vec3 a = at(m.indices[i]), b = at(m.indices[i + 1]), c = at(m.indices[i + 2]);
    // With the origin inside a convex mesh, a triangle's centroid points outward, so a normal
    // against it means the winding is reversed. Box triangle 0, 1, 3 has normal (0, 0, 1) but its
    // centroid lies at z = -0.5, so it becomes 0, 3, 1.
    Vec3 n = cross(b - a, c - a);
    if (dot(n, (a + b + c) / 3.0f) < 0) std::swap(m.indices[i + 1], m.indices[i + 2]);
  }
}

// A solid of revolution around y from a profile of (radius, y) points,
// bottom to top; a point of radius 0 is a pole.
MeshData lathe(const std::vector<Vec2>& profile, int segments) {
  MeshData m;
  // Index of the first vertex of each profile point. Rings differ in size, as a pole has one
  // vertex and any other point has one per segment.
  std::vector<int> ringStart;
  for (const Vec2& p : profile) {
    ringStart.push_back(int(m.positions.size() / 3));
    int count = p.x <= 0 ? 1 : segments;
    for (int s = 0; s < count; ++s) {
      float a = 2 * kPi * float(s) / float(segments);
      m.positions.insert(m.positions.end(), {p.x * std::cos(a), p.y, p.x * std::sin(a)});
    }
  }
  // The modulo closes the ring: with 12 segments, s = 12 is vertex 0 again. A pole gives its
  // single vertex for every s.
  auto idx = [&](size_t ring, int s) {
    bool pole = profile[ring].x <= 0;
    return static_cast<unsigned short>(ringStart[ring] + (pole ? 0 : s % segments));
  };
  for (size_t r = 0; r + 1 < profile.size(); ++r) {
    bool poleA = profile[r].x <= 0, poleB = profile[r + 1].x <= 0;
    for (int s = 0; s < segments; ++s) {
      // Each cell between two rings is two triangles. The one whose edge lies on a pole would use
      // the same vertex twice, so it is left out and the end becomes a fan.
      if (!poleA) m.indices.insert(m.indices.end(), {idx(r, s), idx(r, s + 1), idx(r + 1, s)});
      if (!poleB) m.indices.insert(m.indices.end(), {idx(r, s + 1), idx(r + 1, s + 1), idx(r + 1, s)});
    }
  }
  orientOutward(m);
  return m;
}

// Profile of a half circle of radius 0.5 around height `cy`, from angle a0 to a1
// (radians, -pi/2 is the bottom pole).
void arc(std::vector<Vec2>& out, float cy, float a0, float a1, int steps) {
  for (int i = 0; i <= steps; ++i) {
    float a = a0 + (a1 - a0) * float(i) / float(steps);
    float r = 0.5f * std::cos(a);
    // In floating point the cosine at a quarter turn is not exactly zero. Snapping it makes lathe
    // see a pole instead of a ring of nearly coincident points.
    out.push_back({std::fabs(r) < 1e-5f ? 0.0f : r, cy + 0.5f * std::sin(a)});
  }
}

// All shapes are centred on the origin. Box, cylinder and sphere span -0.5 to 0.5 on each axis,
// the capsule is 2 high, the plane is 10 by 10 and the quad is 1 by 1. A kind outside the switch
// gives an empty mesh.
MeshData makeMesh(MeshKind kind) {
  // Few segments: the low-poly look, and vertex work is what llvmpipe does on one thread.
  const int segments = 12;
  switch (kind) {
    case MeshKind::Box: {
      MeshData m;
      // The bits of i choose the sides: corner 5 has bits 1 and 4 set, so it is (0.5, -0.5, 0.5).
      for (int i = 0; i < 8; ++i)
        m.positions.insert(m.positions.end(), {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
      // Two triangles per face; orientOutward fixes their winding.
      const unsigned short faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                          {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
      // Each face lists its corners around the edge, so splitting it from the first to the third
      // covers it without overlap.
      for (const auto& f : faces) m.indices.insert(m.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
      orientOutward(m);
      return m;
    }
    case MeshKind::Cylinder:
      // Starting and ending at radius 0 closes the cylinder with flat caps.
      return lathe({{0, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {0, 0.5f}}, segments);
    case MeshKind::Sphere: {
      std::vector<Vec2> p;
      arc(p, 0, -kPi / 2, kPi / 2, 6);
      return lathe(p, segments);
    }
    case MeshKind::Capsule: {
      std::vector<Vec2> p;
      // The lower arc ends and the upper one starts at radius 0.5, at heights -0.5 and 0.5; lathe
      // joins these two rings into the straight side.
      arc(p, -0.5f, -kPi / 2, 0, 3);
      arc(p, 0.5f, 0, kPi / 2, 3);
      return lathe(p, segments);
    }
    case MeshKind::Plane: {
      // 10 x 10 cells, so per-vertex fog stays smooth on a big ground.
      MeshData m;
      const int cells = 10;
      for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
          m.positions.insert(m.positions.end(), {float(x) - 5.0f, 0.0f, float(z) - 5.0f});
      for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
          auto v = [&](int dx, int dz) { return static_cast<unsigned short>((z + dz) * (cells + 1) + x + dx); };
          // Wound by hand so that the normal is +y. orientOutward could not decide here: the plane
          // passes through the origin, so its test would give 0.
          m.indices.insert(m.indices.end(), {v(0, 0), v(1, 1), v(1, 0), v(0, 0), v(0, 1), v(1, 1)});
        }
      return m;
    }
    case MeshKind::Quad: {
      MeshData m;
      m.positions = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
      m.indices = {0, 1, 2, 0, 2, 3};
      return m;
    }
  }
  return {};
}

// Determinant of the upper left 3x3 part of a matrix stored by columns. A negative sign means the
// transform mirrors, which reverses the winding of triangles.
float det3(const Mat4& m) {
  const float* a = m.m;
  return a[0] * (a[5] * a[10] - a[9] * a[6]) - a[4] * (a[1] * a[10] - a[9] * a[2]) + a[8] * (a[1] * a[6] - a[5] * a[2]);
}

constexpr GLuint kFirstInstanceAttribute = 2;

// Points attributes 2 to 6, four matrix columns and the colour, at the instance that starts at
// byteOffset. This stands in for a base instance, which plain GL 3.3 and ES 3.0 draws lack. The
// mesh's vertex array and the instance buffer must both be bound, because glVertexAttribPointer
// records the current buffer.
void setInstanceAttributes(std::size_t byteOffset) {
  const GLsizei stride = kInstanceFloats * sizeof(float);
  for (GLuint i = 0; i < 5; ++i)
    glVertexAttribPointer(kFirstInstanceAttribute + i, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(byteOffset + std::size_t(i) * 4 * sizeof(float)));
}

}  // namespace

// Once init has been called, its context must still be current here.
Renderer::~Renderer() {
  if (!initCalled_) return;  // never touched GL; there may be no context at all
  // Names never made are 0, which GL ignores.
  for (Mesh& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
  }
  glDeleteVertexArrays(1, &particleVao_);
  GLuint buffers[3] = {instanceVbo_, particleQuadVbo_, particleInstanceVbo_};
  glDeleteBuffers(3, buffers);
  glDeleteProgram(meshProgram_);
  glDeleteProgram(particleProgram_);
}

bool Renderer::init(std::string* error) {
  // Set before any GL call, so the destructor also frees what a failed init left behind.
  initCalled_ = true;
  // Forget errors left by earlier users of the context.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  meshProgram_ = linkProgram(kMeshVertex, kMeshFragment, error);
  if (!meshProgram_) return false;
  particleProgram_ = linkProgram(kParticleVertex, kParticleFragment, error);
  if (!particleProgram_) return false;

  uViewProj_ = glGetUniformLocation(meshProgram_, "uViewProj");
  uLightDir_ = glGetUniformLocation(meshProgram_, "uLightDir");
  uLightColor_ = glGetUniformLocation(meshProgram_, "uLightColor");
  uAmbient_ = glGetUniformLocation(meshProgram_, "uAmbient");
  uCameraPos_ = glGetUniformLocation(meshProgram_, "uCameraPos");
  uFogColor_ = glGetUniformLocation(meshProgram_, "uFogColor");
  uFog_ = glGetUniformLocation(meshProgram_, "uFog");
  pViewProj_ = glGetUniformLocation(particleProgram_, "uViewProj");
  pCamRight_ = glGetUniformLocation(particleProgram_, "uCamRight");
  pCamUp_ = glGetUniformLocation(particleProgram_, "uCamUp");
  pCameraPos_ = glGetUniformLocation(particleProgram_, "uCameraPos");
  pFogColor_ = glGetUniformLocation(particleProgram_, "uFogColor");
  pFog_ = glGetUniformLocation(particleProgram_, "uFog");

  // Must exist before the meshes are built, since buildMesh records it in every vertex array.
  glGenBuffers(1, &instanceVbo_);
  const MeshKind kinds[6] = {MeshKind::Box,     MeshKind::Cylinder, MeshKind::Sphere,
                             MeshKind::Capsule, MeshKind::Plane,    MeshKind::Quad};
  for (MeshKind k : kinds) {
    MeshData d = makeMesh(k);
    // Plane and quad are open surfaces; they are marked so that draw does not cull them and both
    // sides stay visible.
    buildMesh(k, d.positions, d.indices, k != MeshKind::Plane && k != MeshKind::Quad);
  }

  // Particles: one corner quad, instanced per particle.
  const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  glGenVertexArrays(1, &particleVao_);
  glBindVertexArray(particleVao_);
  glGenBuffers(1, &particleQuadVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, particleQuadVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glGenBuffers(1, &particleInstanceVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, particleInstanceVbo_);
  const GLsizei pstride = kParticleFloats * sizeof(float);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, pstride, nullptr);
  // Divisor 1 moves on once per particle, while attribute 0 keeps divisor 0 and runs through the
  // four corners for each of them.
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, pstride, reinterpret_cast<const void*>(4 * sizeof(float)));
  glVertexAttribDivisor(2, 1);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  // One check covers all the calls above, as older errors were drained at the start. On failure
  // ready_ stays false and draw only clears.
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    if (error) *error = "OpenGL error " + std::to_string(err) + " while building meshes";
    return false;
  }
  ready_ = true;
  return true;
}

// Expands the indexed triangles into six floats per vertex, so a box with 36 indices becomes 36
// vertices. Shared vertices could not carry a separate normal for each face.
void Renderer::buildMesh(MeshKind kind, const std::vector<float>& positions, const std::vector<unsigned short>& indices,
                         bool closed) {
  // Unshared vertices, each with its face's normal.
  std::vector<float> vertices;
  vertices.reserve(indices.size() * 6);
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    Vec3 p[3];
    for (int k = 0; k < 3; ++k) {
      const float* v = &positions[static_cast<size_t>(indices[i + static_cast<size_t>(k)]) * 3];
      p[k] = {v[0], v[1], v[2]};
    }
    // The winding chosen in makeMesh decides which way this normal points.
    Vec3 n = normalize(cross(p[1] - p[0], p[2] - p[0]));
    for (const Vec3& q : p) vertices.insert(vertices.end(), {q.x, q.y, q.z, n.x, n.y, n.z});
  }
  Mesh& m = meshes_[int(kind)];
  m.closed = closed;
  m.vertexCount = int(vertices.size() / 6);
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
  // Attributes 0 and 1 have already recorded the mesh's own buffer, so binding another one now
  // affects only the instance attributes that follow.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  for (GLuint i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(kFirstInstanceAttribute + i);
    glVertexAttribDivisor(kFirstInstanceAttribute + i, 1);
  }
  setInstanceAttributes(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Renderer::draw(const RenderList& list, int framebufferW, int framebufferH, GlViewport vp) {
  stats_ = {};
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, framebufferW, framebufferH);
  // A framebuffer of 1000 x 500 with a viewport of 500 x 500 at x = 250 has bars left and right.
  // They are painted by clearing everything in the bar colour first.
  const bool letterboxed = vp.x > 0 || vp.y > 0 || vp.w < framebufferW || vp.h < framebufferH;
  if (letterboxed) {
    glClearColor(barColor.r, barColor.g, barColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear ignores the viewport but obeys the scissor, so without this the sky colour would
    // cover the bars.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.w, vp.h);
  }
  glViewport(vp.x, vp.y, vp.w, vp.h);
  const Color& sky = list.clearColor;
  glClearColor(sky.r, sky.g, sky.b, 1);
  // Depth writes must be on, because clearing the depth buffer obeys the mask as well.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // Without a finished init the frame still gets its bars and background.
  if (!ready_) return;

  const CameraView& cam = list.camera;
  const Mat4 view = cam.view();
  // The max avoids dividing by zero when the viewport has no height.
  const Mat4 viewProj = cam.projection(float(vp.w) / float(std::max(1, vp.h))) * view;
  const bool viewMirrored = det3(view) < 0;

  // Near items first, so the depth test rejects what they hide before it is
  // shaded (software rasterisers gain most from this).
  order_.resize(list.items.size());
  for (size_t i = 0; i < list.items.size(); ++i) {
    const float* w = list.items[i].world.m;
    // Elements 12 to 14 are the translation, so the distance is to the item's origin and not to
    // its nearest surface.
    order_[i] = {distance(Vec3{w[12], w[13], w[14]}, cam.position), unsigned(i)};
  }
  std::sort(order_.begin(), order_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  // Sort items into buckets by mesh, winding and transparency.
  for (auto& mesh : buckets_)
    for (auto& mirror : mesh)
      for (auto& b : mirror) b.clear();
  for (const auto& [dist, index] : order_) {
    const RenderItem& it = list.items[index];
    const float d = det3(it.world);
    // Two mirrorings cancel out. An item scaled by -1 on one axis is reversed under a normal view,
    // but not under a view that mirrors too.
    const bool mirrored = (d < 0) != viewMirrored;
    const bool transparent = it.color.a < 0.999f;
    // Items arrive in distance order, so each opaque bucket keeps its near items first.
    auto& b = buckets_[int(it.mesh)][mirrored ? 1 : 0][transparent ? 1 : 0];
    b.insert(b.end(), it.world.m, it.world.m + 16);
    b.insert(b.end(), {it.color.r, it.color.g, it.color.b, it.color.a});
  }
  stats_.items = int(list.items.size());
  upload_.clear();
  // Transparency, then mesh kind, then winding: the draw loops below must nest in the same way, or
  // instances would be drawn with the wrong mesh.
  for (int t = 0; t < 2; ++t)
    for (int k : kDrawOrder)
      for (auto& mirror : buckets_[k]) upload_.insert(upload_.end(), mirror[t].begin(), mirror[t].end());

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glCullFace(GL_BACK);

  if (!upload_.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Giving the buffer new storage each frame lets the driver avoid waiting for draws that still
    // read the old contents.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(upload_.size() * sizeof(float)), upload_.data(), GL_STREAM_DRAW);
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, viewProj.m);
    const LightInfo& light = list.light;
    // The shader uses the dot product as a cosine, so the direction must have unit length.
    Vec3 ld = normalize(light.direction);
    glUniform3f(uLightDir_, ld.x, ld.y, ld.z);
    glUniform3f(uLightColor_, light.color.r, light.color.g, light.color.b);
    glUniform3f(uAmbient_, light.ambient.r, light.ambient.g, light.ambient.b);
    glUniform3f(uCameraPos_, cam.position.x, cam.position.y, cam.position.z);
    // Fog fades to the clear colour, so distant items merge into the background.
    glUniform3f(uFogColor_, sky.r, sky.g, sky.b);
    // The shader divides by end minus start. Keeping the end at least 0.01 beyond the start
    // prevents a zero: 20 and 20 become 20 and 20.01. The third value caps the fog's share.
    glUniform3f(uFog_, fogStart, std::max(fogEnd, fogStart + 0.01f), fogMax);

    // Counts the floats of the buckets drawn so far. If the first holds 3 instances, the next one
    // starts at float 60, which is byte 240.
    std::size_t offsetFloats = 0;
    for (int t = 0; t < 2; ++t) {
      if (t == 1) {
        // Transparent items after every opaque one, blended, not writing depth.
        glEnable(GL_BLEND);
        // Alpha has its own source factor of one, so an opaque target stays opaque: drawing 0.5
        // over 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
      }
      for (int k : kDrawOrder)
        for (int mir = 0; mir < 2; ++mir) {
          const std::vector<float>& b = buckets_[k][mir][t];
          if (b.empty()) continue;
          const Mesh& mesh = meshes_[k];
          if (mesh.closed) {
            glEnable(GL_CULL_FACE);
            // A mirrored item shows its outer faces clockwise. Without this switch culling would
            // remove the near side and leave the inside visible.
            glFrontFace(mir ? GL_CW : GL_CCW);
          } else {
            glDisable(GL_CULL_FACE);
          }
          glBindVertexArray(mesh.vao);
          // The pointers are stored in the vertex array, so it is bound first. Binding it leaves
          // the instance buffer bound from the upload above.
          setInstanceAttributes(offsetFloats * sizeof(float));
          glDrawArraysInstanced(GL_TRIANGLES, 0, mesh.vertexCount, GLsizei(b.size() / kInstanceFloats));
          ++stats_.drawCalls;
          offsetFloats += b.size();
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }

  // Comes after all meshes with the depth test still on, so solid items hide the particles behind
  // them.
  drawParticles(list, viewProj.m);

  // Puts the state back to plain values so that later drawing in this context does not inherit
  // culling, depth testing or the program.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
}

// Relies on draw having enabled the depth test and cleared the stats.
void Renderer::drawParticles(const RenderList& list, const float* viewProj) {
  if (list.particles.empty()) return;
  particleData_.clear();
  for (const ParticleItem& p : list.particles)
    particleData_.insert(particleData_.end(), {p.position.x, p.position.y, p.position.z, p.size, p.color.r, p.color.g,
                                               p.color.b, p.color.a});
  stats_.particles = int(list.particles.size());
  const CameraView& cam = list.camera;
  const Mat4 view = cam.view();
  glUseProgram(particleProgram_);
  glUniformMatrix4fv(pViewProj_, 1, GL_FALSE, viewProj);
  // Camera right and up in world space are the first two rows of the view matrix.
  glUniform3f(pCamRight_, view.m[0], view.m[4], view.m[8]);
  // The matrix is stored by columns, so a row is read in steps of four.
  glUniform3f(pCamUp_, view.m[1], view.m[5], view.m[9]);
  glUniform3f(pCameraPos_, cam.position.x, cam.position.y, cam.position.z);
  glUniform3f(pFogColor_, list.clearColor.r, list.clearColor.g, list.clearColor.b);
  glUniform3f(pFog_, fogStart, std::max(fogEnd, fogStart + 0.01f), fogMax);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleInstanceVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particleData_.size() * sizeof(float)), particleData_.data(), GL_STREAM_DRAW);
  // Closed meshes may have left culling on.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Particles are tested against depth but do not write it, so they do not cut holes into one
  // another.
  glDepthMask(GL_FALSE);
  // The four corners go round the quad, so the fan makes triangles 0, 1, 2 and 0, 2, 3.
  glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, GLsizei(list.particles.size()));
  ++stats_.drawCalls;
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace haul
