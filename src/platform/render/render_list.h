// Plain drawing data the platform produces every frame. The desktop player
// draws it; the headless runner ignores it. Nothing here knows OpenGL.
#pragma once

#include <string>
#include <vector>

#include "platform/math/math.h"

namespace haul {

enum class MeshKind { Box, Cylinder, Sphere, Capsule, Plane, Quad };

// One mesh of unit size (a 1 x 1 x 1 box, a cylinder of diameter 1 and height
// 1, a sphere of diameter 1, a capsule of diameter 1 and height 2, a 10 x 10
// plane in xz, a 1 x 1 quad in xy), placed by its world matrix.
struct RenderItem {
  MeshKind mesh = MeshKind::Box;
  Mat4 world;
  Color color;
};

// A text label placed in the 3D scene (radar signs, prices); drawn facing the
// camera at the projected point.
struct WorldTextItem {
  Vec3 position;
  std::string text;
  Color color;
  float size = 1;  // world units of the text height
};

struct ParticleItem {
  Vec3 position;
  float size = 0.2f;
  Color color;
};

struct CameraView {
  Vec3 position{0, 10, -10};
  Quat rotation;  // the camera looks along its local +z
  float fovY = 60;
  float nearZ = 0.3f, farZ = 1000;
  // View and projection for a given aspect ratio (width / height).
  // The world is left-handed for the player: looking along +z with y up,
  // +x is on the right of the screen. The view matrix mirrors x so that this
  // holds in OpenGL's right-handed eye space; it flips triangle winding, so
  // the renderer treats clockwise faces as front faces (or does not cull).
  Mat4 view() const {
    Vec3 f = rotation.rotate(Vec3::forward());
    Vec3 u = rotation.rotate(Vec3::up());
    Vec3 r = rotation.rotate(Vec3::right());
    Mat4 v;
    v.m[0] = r.x;
    v.m[4] = r.y;
    v.m[8] = r.z;
    v.m[1] = u.x;
    v.m[5] = u.y;
    v.m[9] = u.z;
    v.m[2] = -f.x;
    v.m[6] = -f.y;
    v.m[10] = -f.z;
    v.m[12] = -dot(r, position);
    v.m[13] = -dot(u, position);
    v.m[14] = dot(f, position);
    return v;
  }
  Mat4 projection(float aspect) const { return Mat4::perspective(fovY, aspect, nearZ, farZ); }
};

struct LightInfo {
  Vec3 direction = normalize(Vec3{-0.4f, -1.0f, 0.3f});  // direction the light travels
  Color color{1, 0.97f, 0.92f, 1};
  Color ambient{0.45f, 0.47f, 0.52f, 1};
};

struct RenderList {
  CameraView camera;
  LightInfo light;
  Color clearColor{0.53f, 0.75f, 0.92f, 1};
  std::vector<RenderItem> items;
  std::vector<WorldTextItem> texts;
  std::vector<ParticleItem> particles;
  void clear() {
    items.clear();
    texts.clear();
    particles.clear();
  }
};

// The interface, in reference pixels: 1080 x 1920, origin at the bottom left,
// y up. The player scales it to the window. Items are in drawing order
// (parents before children, siblings in order).
enum class UiKind { Image, Text, Slider };

struct UiItem {
  UiKind kind = UiKind::Image;
  float x = 0, y = 0, w = 0, h = 0;        // rectangle: bottom-left corner and size
  Color color;                             // image tint, text colour or slider track colour
  std::string text;                        // Text: the label
  float fontSize = 48;                     // Text: height in reference pixels
  int align = 0;                           // Text: -1 left, 0 centre, 1 right
  float value = 0;                         // Slider: 0..1 fill
  Color fillColor{0.3f, 0.85f, 0.35f, 1};  // Slider: the filled part
  bool dimmed = false;                     // a button that refuses taps is drawn dimmed
  bool round = false;                      // Image: draw as a circle (coins)
};

struct UiList {
  std::vector<UiItem> items;
  void clear() { items.clear(); }
};

}  // namespace haul
