// Quaternion and matrix routines that are too long to live inline.
#include "platform/math/math.h"

namespace haul {

// Builds, blends and measures rotations held as unit quaternions, and builds, applies and inverts
// 4x4 matrices whose element (row, column) sits at m[column * 4 + row]. Nothing is shared between
// calls: each function works from its arguments or its own matrix and returns a new value.
// Quaternions too short to have a direction (length under 1e-9) normalize to identity, and
// lookRotation() and the near-parallel case of slerp() end in that step. A new Mat4 starts as
// identity, so the matrix builders set only the entries that differ, except perspective(), which
// clears it first.
Quat normalize(Quat q) {
  float l = std::sqrt(dot(q, q));
  if (l < 1e-9f) return Quat::identity();
  return {q.x / l, q.y / l, q.z / l, q.w / l};
}

Quat slerp(Quat a, Quat b, float t) {
  t = clamp01(t);
  float c = dot(a, b);
  // q and -q are the same rotation, and a negative dot means the blend would take the long way
  // round, so one end is negated.
  if (c < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    c = -c;
  }
  // Nearly equal ends would divide by a sine close to 0, so they are blended linearly and
  // renormalized. This also keeps a dot rounded above 1 away from acos.
  if (c > 0.9995f) {
    return normalize(Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
  }
  float th = std::acos(c);
  float s = std::sin(th);
  // For ends 90 degrees apart th is 45 degrees, and t = 0.5 gives both weights 0.3827 / 0.7071 =
  // 0.541.
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float angleBetween(Quat a, Quat b) {
  // The absolute value treats q and -q as equal, and the cap stops rounding above 1 from making
  // acos return NaN. A dot of 0.7071 gives 2 * 45 = 90 degrees; the result stays within 0 to 180.
  float c = std::min(std::fabs(dot(a, b)), 1.0f);
  return 2.0f * std::acos(c) * kRadToDeg;
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = normalize(forward);
  if (length(f) < 1e-6f) return identity();
  Vec3 r = cross(up, f);
  // With forward along up the cross product vanishes, so z serves as the hint, and x is taken as
  // right if forward lies along z too.
  if (length(r) < 1e-6f) r = cross(Vec3{0, 0, 1}, f);
  if (length(r) < 1e-6f) r = Vec3{1, 0, 0};
  r = normalize(r);
  Vec3 u = cross(f, r);
  // Rotation matrix columns r, u, f -> quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float tr = m00 + m11 + m22;
  Quat q;
  // Each branch divides by four times a quaternion component that is well away from zero, chosen
  // by the trace or the largest diagonal entry. Forward (0, 0, -1) has diagonal -1, 1, -1 and
  // trace -1, so w is 0; the m11 branch gets s = 4 and y = 1.
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return normalize(q);
}

Vec3 Quat::eulerAngles() const {
  // Inverse of euler(): q = Ry * Rx * Rz.
  Vec3 f = rotate({0, 0, 1});
  Vec3 u = rotate({0, 1, 0});
  Vec3 r = rotate({1, 0, 0});
  // Rounding can push the sine just past 1, where asin returns NaN.
  float sx = clamp(-f.y, -1.0f, 1.0f);
  float ex = std::asin(sx);
  float ey, ez;
  if (std::fabs(sx) < 0.9999f) {
    ey = std::atan2(f.x, f.z);
    ez = std::atan2(r.y, u.y);
  } else {
    // Looking straight up or down, yaw and roll turn about the same axis, so roll is set to 0 and
    // yaw carries both: euler(90, 50, 20) comes back as (90, 30, 0).
    ey = std::atan2(-r.z, r.x);
    ez = 0;
  }
  auto wrap = [](float deg) {
    deg = std::fmod(deg, 360.0f);
    if (deg < 0) deg += 360.0f;
    // A tiny negative angle plus 360 rounds to exactly 360 in float, which would break the [0,
    // 360) range.
    if (deg >= 360.0f) deg -= 360.0f;
    return deg;
  };
  return {wrap(ex * kRadToDeg), wrap(ey * kRadToDeg), wrap(ez * kRadToDeg)};
}

Mat4 Mat4::perspective(float fovYDeg, float aspect, float n, float f) {
  Mat4 r;
  float t = 1.0f / std::tan(fovYDeg * kDegToRad * 0.5f);
  // The identity's ones must go: a 1 left in m[15] would be added to w, which has to be exactly
  // -z.
  for (float& v : r.m) v = 0;
  r.m[0] = t / aspect;
  r.m[5] = t;
  // Depth -n maps to -1 and -f to 1. With n = 1 and f = 3 the entries are -2 and -3: z = -3 gives
  // (6 - 3) / 3 = 1.
  r.m[10] = (f + n) / (n - f);
  r.m[11] = -1;
  r.m[14] = 2 * f * n / (n - f);
  return r;
}

Mat4 Mat4::ortho(float l, float rr, float b, float t, float n, float f) {
  Mat4 r;
  r.m[0] = 2 / (rr - l);
  r.m[5] = 2 / (t - b);
  r.m[10] = -2 / (f - n);
  // Shifts the box's centre to the origin after scaling: with l = 0 and rr = 800, x = 200 becomes
  // 0.5 - 1 = -0.5. Opposite edges must differ, or the divisions are by zero.
  r.m[12] = -(rr + l) / (rr - l);
  r.m[13] = -(t + b) / (t - b);
  r.m[14] = -(f + n) / (f - n);
  return r;
}

Mat4 Mat4::lookAt(Vec3 eye, Vec3 target, Vec3 up) {
  // View matrix of a camera at eye looking at target (camera looks down -z).
  Vec3 f = normalize(target - eye);
  Vec3 s = normalize(cross(f, up));
  // Looking along up leaves no sideways direction, so x is used.
  if (length(s) < 1e-6f) s = Vec3{1, 0, 0};
  Vec3 u = cross(s, f);
  Mat4 r;
  r.m[0] = s.x;
  r.m[4] = s.y;
  r.m[8] = s.z;
  r.m[1] = u.x;
  r.m[5] = u.y;
  r.m[9] = u.z;
  r.m[2] = -f.x;
  r.m[6] = -f.y;
  r.m[10] = -f.z;
  // The translation is the eye in camera axes, negated, so that the eye itself lands on the
  // origin.
  r.m[12] = -dot(s, eye);
  r.m[13] = -dot(u, eye);
  r.m[14] = dot(f, eye);
  return r;
}

// The textbook product, for matrices that are not placements.
Mat4 Mat4::fullProduct(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int rr = 0; rr < 4; ++rr) {
      float s = 0;
      // timesPlacement() promises the same bits as this sum, so the start at 0 and the order of k
      // must stay matched there.
      for (int k = 0; k < 4; ++k) s += m[k * 4 + rr] * o.m[c * 4 + k];
      r.m[c * 4 + rr] = s;
    }
  return r;
}

// Ignores the bottom row, so it is right for placements only; projections go through project().
Vec3 Mat4::transformPoint(Vec3 p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out the translation but keeps the scale, so a unit direction may not come back with unit
// length.
Vec3 Mat4::transformDir(Vec3 d) const {
  return {m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
          m[2] * d.x + m[6] * d.y + m[10] * d.z};
}

Vec3 Mat4::project(Vec3 p, float* wOut) const {
  float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
  float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  // Handed out before the guard below changes it, so the caller sees the true w; under
  // perspective() it is negative for points behind the camera.
  if (wOut) *wOut = w;
  if (std::fabs(w) < 1e-9f) w = 1e-9f;
  return {x / w, y / w, z / w};
}

// Computes the adjugate, the transposed matrix of cofactors, and divides it by the determinant. It
// works for projections as well as placements.
Mat4 Mat4::inverse() const {
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // A matrix that is singular or close to it yields identity. Very small scales count too: a
  // uniform 0.00005 has determinant 1.25e-13.
  if (std::fabs(det) < 1e-12f) return r;
  det = 1.0f / det;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * det;
  return r;
}

}  // namespace haul
