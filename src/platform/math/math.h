// Small vector, quaternion and matrix types for the engine and the game.
// Conventions: right-handed, y up, z forward (the direction of travel), x right.
// Rotations are unit quaternions; Euler angles are in degrees and applied
// in the order z, x, y (roll, pitch, yaw), as authoring tools usually do.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace haul {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3 mul(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 down() { return {0, -1, 0}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
  static constexpr Vec3 left() { return {-1, 0, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
};

constexpr float dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 v) {
  return std::sqrt(dot(v, v));
}
inline float distance(Vec3 a, Vec3 b) {
  return length(a - b);
}
inline Vec3 normalize(Vec3 v) {
  float l = length(v);
  return l > 1e-6f ? v / l : Vec3{};
}
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * t;
}
constexpr float lerp(float a, float b, float t) {
  return a + (b - a) * t;
}
inline float clamp(float v, float lo, float hi) {
  return std::min(std::max(v, lo), hi);
}
inline float clamp01(float v) {
  return clamp(v, 0.0f, 1.0f);
}
// Moves `current` towards `target` by at most `maxDelta`.
inline Vec3 moveTowards(Vec3 current, Vec3 target, float maxDelta) {
  Vec3 d = target - current;
  float l = length(d);
  if (l <= maxDelta || l < 1e-9f) return target;
  return current + d / l * maxDelta;
}

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
};
constexpr Color lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quat&) const = default;

  static constexpr Quat identity() { return {}; }
  static Quat axisAngle(Vec3 axis, float degrees) {
    Vec3 a = normalize(axis);
    float h = degrees * kDegToRad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  // Euler angles in degrees, applied z first, then x, then y.
  static Quat euler(float xDeg, float yDeg, float zDeg) {
    return axisAngle({0, 1, 0}, yDeg) * axisAngle({1, 0, 0}, xDeg) * axisAngle({0, 0, 1}, zDeg);
  }
  static Quat euler(Vec3 e) { return euler(e.x, e.y, e.z); }
  // Rotation whose forward (+z) points along `forward`, with `up` as the up hint.
  static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());

  constexpr Quat operator*(Quat q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
  Vec3 rotate(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
  }
  Vec3 operator*(Vec3 v) const { return rotate(v); }
  // Euler angles in degrees, each in [0, 360), inverse of euler().
  Vec3 eulerAngles() const;
};

inline float dot(Quat a, Quat b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
Quat normalize(Quat q);
Quat slerp(Quat a, Quat b, float t);
// Angle between two rotations in degrees.
float angleBetween(Quat a, Quat b);

// Column-major 4x4 matrix (OpenGL layout).
struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Mat4 identity() { return {}; }
  static Mat4 trs(Vec3 t, Quat r, Vec3 s);
  static Mat4 perspective(float fovYDeg, float aspect, float nearZ, float farZ);
  static Mat4 lookAt(Vec3 eye, Vec3 target, Vec3 up);
  static Mat4 ortho(float l, float r, float b, float t, float n, float f);
  Mat4 operator*(const Mat4& o) const;
  // The same product for two matrices the caller knows to be placements
  // (isAffine() holds for both, e.g. made by trs): without asking again.
  Mat4 timesPlacement(const Mat4& o) const;
  // *this * trs(t, identity, s) with the same bits, without building the
  // second matrix: a placement scaled along its own axes, then moved.
  Mat4 timesScaleThenMove(Vec3 t, Vec3 s) const;
  Vec3 transformPoint(Vec3 p) const;
  Vec3 transformDir(Vec3 d) const;
  // Full 4D transform with perspective divide; w is returned through wOut.
  Vec3 project(Vec3 p, float* wOut = nullptr) const;
  Mat4 inverse() const;
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  // Whether the bottom row is 0 0 0 1, as for every placement. Asked before
  // every product, so on the bits: the three zeros (either sign) together,
  // then the one; the same answer as comparing the floats, NaNs included.
  bool isAffine() const {
    uint32_t b3, b7, b11, b15;
    std::memcpy(&b3, &m[3], sizeof b3);
    std::memcpy(&b7, &m[7], sizeof b7);
    std::memcpy(&b11, &m[11], sizeof b11);
    std::memcpy(&b15, &m[15], sizeof b15);
    return ((b3 | b7 | b11) << 1) == 0 && b15 == 0x3f800000u;
  }

 private:
  Mat4 fullProduct(const Mat4& o) const;
};

namespace mat4_detail {
// Four floats worked on at once (SSE or NEON; the compiler's vector type).
// Each lane is an ordinary float multiply or add, so a column computed this
// way has the same bits as its four elements computed one by one.
using Col = float __attribute__((vector_size(16)));
inline Col column(const float* m, int c) {
  Col v;
  std::memcpy(&v, m + c * 4, sizeof v);
  return v;
}
inline void setColumn(float* m, int c, Col v) {
  std::memcpy(m + c * 4, &v, sizeof v);
}
}  // namespace mat4_detail

// trs, the product and timesScaleThenMove are inline: the drawing data and
// the kept world poses call them for every moved node, and inlined they
// fuse into one pass without calls or repeated checks. Inlining changes no
// bits: each element is still computed by the same operations in the same
// order (the build contracts nothing into fused multiply-adds).
inline Mat4 Mat4::trs(Vec3 t, Quat q, Vec3 s) {
  Mat4 r;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.m[0] = (1 - 2 * (yy + zz)) * s.x;
  r.m[1] = (2 * (xy + wz)) * s.x;
  r.m[2] = (2 * (xz - wy)) * s.x;
  r.m[3] = 0;
  r.m[4] = (2 * (xy - wz)) * s.y;
  r.m[5] = (1 - 2 * (xx + zz)) * s.y;
  r.m[6] = (2 * (yz + wx)) * s.y;
  r.m[7] = 0;
  r.m[8] = (2 * (xz + wy)) * s.z;
  r.m[9] = (2 * (yz - wx)) * s.z;
  r.m[10] = (1 - 2 * (xx + yy)) * s.z;
  r.m[11] = 0;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  r.m[15] = 1;
  return r;
}

// Placements (every node and renderer matrix) have the bottom row 0 0 0 1,
// and their products skip the terms that are known to be zero or one. Each
// element still adds its products in the same order starting from 0, so the
// result has the same bits as the full product for finite values: a dropped
// term is x * 0 (adding a zero to a sum that started at +0 changes nothing)
// or x * 1, and the bottom row comes out as exactly 0 0 0 1 either way.
inline Mat4 Mat4::operator*(const Mat4& o) const {
  if (!isAffine() || !o.isAffine()) return fullProduct(o);
  return timesPlacement(o);
}

inline Mat4 Mat4::timesPlacement(const Mat4& o) const {
  Mat4 r;
  // A column of the result is a sum of this matrix's columns, four rows at
  // once; each row is the same two-step sum as written out element by
  // element.
  using mat4_detail::Col;
  const Col a0 = mat4_detail::column(m, 0), a1 = mat4_detail::column(m, 1), a2 = mat4_detail::column(m, 2);
  const Col zero = {0, 0, 0, 0};
  // Written out by the compiler: three columns do not pay for a loop.
#pragma GCC unroll 3
  for (int c = 0; c < 3; ++c) {
    const float b0 = o.m[c * 4], b1 = o.m[c * 4 + 1], b2 = o.m[c * 4 + 2];
    mat4_detail::setColumn(r.m, c, ((zero + a0 * b0) + a1 * b1) + a2 * b2);
  }
  const float t0 = o.m[12], t1 = o.m[13], t2 = o.m[14];
  mat4_detail::setColumn(r.m, 3, (((zero + a0 * t0) + a1 * t1) + a2 * t2) + mat4_detail::column(m, 3));
  return r;
}

// The columns of trs(t, identity, s) are s.x, s.y, s.z on the diagonal
// (the other entries are zeros) and t; each dropped product is one of those
// zeros, and a full product would also start every sum at +0 (hence 0 + x).
inline Mat4 Mat4::timesScaleThenMove(Vec3 t, Vec3 s) const {
  if (!isAffine()) return fullProduct(trs(t, Quat::identity(), s));
  Mat4 r;
  using mat4_detail::Col;
  const Col a0 = mat4_detail::column(m, 0), a1 = mat4_detail::column(m, 1), a2 = mat4_detail::column(m, 2);
  const Col zero = {0, 0, 0, 0};
  mat4_detail::setColumn(r.m, 0, zero + a0 * s.x);
  mat4_detail::setColumn(r.m, 1, zero + a1 * s.y);
  mat4_detail::setColumn(r.m, 2, zero + a2 * s.z);
  mat4_detail::setColumn(r.m, 3, (((zero + a0 * t.x) + a1 * t.y) + a2 * t.z) + mat4_detail::column(m, 3));
  return r;
}

}  // namespace haul
