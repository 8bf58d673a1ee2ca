// A road path baked into vertices: what followers query for position and facing by distance.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "platform/math/math.h"
#include "platform/path/bezier_path.h"

namespace haul {

// What a query does with a distance outside [0, length].
enum class EndOfPathInstruction {
  Loop = 0,     // wraps modulo the length, negative distances too
  Reverse = 1,  // ping-pong: 0 .. L .. 0 .. L ...
  Stop = 2,     // clamps to [0, L]
};

// How a BezierPath is baked.
struct VertexPathSettings {
  // A new vertex is placed once the curve has turned this many degrees since the last one...
  // (0.5 keeps a baked road within a few thousandths of a unit of its curve; fewer vertices make
  // per-frame lookups cheaper, as followers cross fewer spans.)
  float maxAngleError = 0.5f;
  // ...and it is at least this far from the last one. Anchors always get a vertex.
  float minVertexSpacing = 0.2f;
  // Placement of the path in the world, applied to the baked result: p' = rotation * p + offset.
  Vec3 offset;
  Quat rotation;
};

// A follower's memory of its place on one path: the span it was in, and the range of (unwrapped)
// distances that keep it there, with the linear map from distance to the fraction of the span.
// While the next distance falls in that range, a query needs no wrapping and no search. Keep one
// per follower; a default, stale or foreign cursor is always safe: it is tagged with the bake and
// the mode it was filled for, and a mismatch only costs one search.
struct PathCursor {
  float begin = 0.0f, end = 0.0f;   // distances [begin, end) that stay in `span`
  float scale = 0.0f, bias = 0.0f;  // fraction of the span = (d - begin) * scale + bias
  float origin = 0.0f;              // distance of the start of this lap (or leg) of the path
  std::uint32_t span = 0;
  std::uint32_t key = 0;  // bake and mode it was filled for; 0 never matches
  std::int32_t step = 0;  // +1 along the path, -1 back along it (Reverse), 0 resting at an end
};

namespace path_detail {
// Four floats in one register: a position (with a lane to spare) or an orientation. Each lane
// takes exactly the operations the scalar formulas give it, in the same order, so the answers
// match theirs bit for bit.
typedef float Lanes __attribute__((vector_size(16)));
}  // namespace path_detail

// Position and orientation at one distance.
struct PathPose {
  Vec3 position;
  Quat rotation;
};

// Vertices along a BezierPath with their cumulative distance, tangent, up and orientation.
//
// Between vertices, positions are interpolated linearly by distance and orientations by
// normalised lerp of the per-vertex orientations, so a query does no trigonometry and no
// allocation. A closed path repeats its first vertex at the end (at distance length()), which
// makes Loop queries seamless across the seam.
//
// Orientation: forward (+z) along the tangent, up as close to the path's global up as the
// tangent allows. Reverse mode maps the distance only; the orientation still faces the direction
// of increasing distance (an object coming back travels backwards, as if reversing).
//
// A baked path is a plain value: it does not follow later edits of its BezierPath; the owner
// bakes again (typically from a handler on BezierPath::changed(), added before any follower's).
// Each bake invalidates every cursor filled on this path; copies share cursors with their source.
// Const queries are safe from several threads at once if each uses its own cursor.
class VertexPath {
 public:
  // An empty path: no vertices; every query returns the origin / identity / distance 0.
  VertexPath() = default;
  explicit VertexPath(const BezierPath& path, const VertexPathSettings& settings = {});

  // Replaces the vertices with a bake of `path`.
  void bake(const BezierPath& path, const VertexPathSettings& settings = {});

  bool empty() const { return vertices_.empty(); }
  bool closed() const { return closed_; }
  float length() const { return vertices_.empty() ? 0.0f : vertices_.back().distance; }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  // Per-vertex data, index in [0, vertexCount()); no range check.
  Vec3 vertex(int i) const { return vertices_[static_cast<std::size_t>(i)].position; }
  float cumulativeDistance(int i) const { return vertices_[static_cast<std::size_t>(i)].distance; }
  Quat vertexRotation(int i) const { return vertices_[static_cast<std::size_t>(i)].rotation; }
  Vec3 tangent(int i) const { return tangents_[static_cast<std::size_t>(i)]; }
  Vec3 up(int i) const { return ups_[static_cast<std::size_t>(i)]; }

  // The distance in [0, length] that `d` stands for under `mode`.
  static float mapDistance(float d, float length, EndOfPathInstruction mode);
  float mapDistance(float d, EndOfPathInstruction mode) const { return mapDistance(d, length(), mode); }

  // Queries by distance. The cursor forms are the fast ones for per-frame use (poseAtDistance
  // answers point and rotation with one lookup); the others search every time.
  PathPose poseAtDistance(float d, EndOfPathInstruction mode, PathCursor& cursor) const;
  Vec3 pointAtDistance(float d, EndOfPathInstruction mode, PathCursor& cursor) const;
  Quat rotationAtDistance(float d, EndOfPathInstruction mode, PathCursor& cursor) const;
  // Unit tangent (direction of increasing distance).
  Vec3 directionAtDistance(float d, EndOfPathInstruction mode, PathCursor& cursor) const;
  // Unit up of the orientation.
  Vec3 upAtDistance(float d, EndOfPathInstruction mode, PathCursor& cursor) const;

  PathPose poseAtDistance(float d, EndOfPathInstruction mode = EndOfPathInstruction::Loop) const;
  Vec3 pointAtDistance(float d, EndOfPathInstruction mode = EndOfPathInstruction::Loop) const;
  Quat rotationAtDistance(float d, EndOfPathInstruction mode = EndOfPathInstruction::Loop) const;
  Vec3 directionAtDistance(float d, EndOfPathInstruction mode = EndOfPathInstruction::Loop) const;
  Vec3 upAtDistance(float d, EndOfPathInstruction mode = EndOfPathInstruction::Loop) const;

  // Distance along the path of the point on it closest to `worldPoint` (0 for an empty path).
  // Linear in the vertex count: meant for edits and spawning, not for every frame.
  float closestDistanceAlongPath(Vec3 worldPoint) const;
  Vec3 closestPointOnPath(Vec3 worldPoint) const;

 private:
  struct Vertex {  // what a per-frame query reads: 32 bytes
    Vec3 position;
    float distance;
    Quat rotation;
  };
  struct Span {
    std::uint32_t index;  // vertex at the start of the span
    float t;              // fraction of the span, [0, 1]
  };
  friend class PathLookup;
  // These need at least two vertices. locate() is the inline fast path: the cursor's span.
  Span locate(float d, EndOfPathInstruction mode, PathCursor& cursor) const;
  // A span as a pose lookup reads it, in one cache line: the start, the way to the end (the
  // difference lerp() takes), the orientations at both ends and 1 - their dot product (what
  // nlerp() computes first). Worked out once per bake with the very operations a lookup would
  // do, so a pose from these is the pose from the vertices, bit for bit.
  struct alignas(64) SpanPose {
    Vec3 start;
    float gap;
    Vec3 delta;
    float unused = 0.0f;
    Quat from, to;
  };
  // What locateNear() and a pose read of a bake; a loop over many followers takes it once.
  struct SpanView {
    const float* distances;     // distances_
    const float* inverseSpans;  // inverseSpans_
    const SpanPose* poses;      // spanPoses_
    std::uint32_t spans;        // vertices - 1, at least 1
  };
  SpanView spanView() const {
    return {distances_.data(), inverseSpans_.data(), spanPoses_.data(),
            static_cast<std::uint32_t>(vertices_.size() - 1)};
  }
  // locate() without the fallback: true with the span in `out` while the cursor's span or the
  // next one holds d. Small, so that every lookup inlines it; advance() walks further.
  [[gnu::always_inline]] static bool locateNear(const SpanView& p, std::uint32_t key, float d, PathCursor& cursor,
                                                Span& out) {
    bool along;
    return locateNear(p, key, d, cursor, out, along);
  }
  // The same, telling in `along` whether d lies on a leg travelled along the path (rather than
  // back along it, or resting at an end).
  [[gnu::always_inline]] static bool locateNear(const SpanView& p, std::uint32_t key, float d, PathCursor& cursor,
                                                Span& out, bool& along);
  // After locateNear() failed for a d at or past the cursor's span: true with the span in `out`
  // when one of the next few holds d. For loops over many followers, where fast ones on short
  // spans cross several a frame; advance() does the same out of line.
  [[gnu::always_inline]] static bool locateAhead(const SpanView& p, float d, PathCursor& cursor, Span& out);
  static constexpr int kInlineWalk = 4;
  // Position and orientation at fraction t of a span.
  [[gnu::always_inline]] static PathPose poseOnSpan(const SpanPose& span, float t);
  // The same as lanes: the position in the first three of one register, the orientation in another.
  [[gnu::always_inline]] static void lanesOnSpan(const SpanPose& span, float t, path_detail::Lanes& position,
                                                 path_detail::Lanes& rotation);
  // Out of the cursor's range: the next span along the way, else refill().
  Span advance(float d, EndOfPathInstruction mode, PathCursor& cursor) const;
  // Wrap, find the span, fill the cursor.
  Span refill(float d, EndOfPathInstruction mode, PathCursor& cursor) const;
  // Fills the cursor for span i of a lap starting at `origin`, travelled in direction `step`.
  Span enter(std::uint32_t i, float d, float origin, std::int32_t step, std::uint32_t key, PathCursor& cursor) const;
  // Binary search: the last span starting at or before t.
  std::uint32_t searchSpan(float t) const;
  std::uint32_t cursorKey(EndOfPathInstruction mode) const {
    return bakeId_ * 4u + static_cast<std::uint32_t>(mode) + 1u;
  }

  std::vector<Vertex> vertices_;
  std::vector<float> inverseSpans_;  // 1 / length of the span starting at each vertex (0 if empty)
  std::vector<float> distances_;     // each vertex's distance again, densely, for the walk along spans, and -inf
  std::vector<SpanPose> spanPoses_;  // one per span
  float inverseLength_ = 0.0f;       // 1 / length(), 0 for a path without length
  std::vector<Vec3> tangents_;
  std::vector<Vec3> ups_;
  bool closed_ = false;
  std::uint32_t bakeId_ = 0;  // unique per bake, for cursor keys
};

// ---- per-frame lookups, inline so a follower's loop compiles into straight-line code

namespace path_detail {

// clamp01(v), bit for bit (NaN and -0 pass through as there), without a branch: per-frame
// fractions fall on either side of a span's ends too often for one to be predicted.
inline float clampUnit(float v) {
#if defined(__SSE__)
  return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(1.0f), _mm_max_ss(_mm_setzero_ps(), _mm_set_ss(v))));
#else
  return clamp01(v);
#endif
}

// Normalised lerp of two unit quaternions in one hemisphere. The blend's squared length is
// 1 - 2k with k = t (1 - t) (1 - dot(a, b)); the bake keeps neighbouring orientations within a
// few degrees, where k < 5e-4 and 1 + k is 1 / sqrt(1 - 2k) to within 4e-7. That needs neither a
// square root nor a division, and dot(a, b) does not wait for t. Sharper corners take the exact
// route.
inline Quat nlerp(const Quat& a, const Quat& b, float t) {
  const float u = 1.0f - t;
  const float gap = 1.0f - (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  const float x = a.x * u + b.x * t, y = a.y * u + b.y * t, z = a.z * u + b.z * t, w = a.w * u + b.w * t;
  float inv;
  if (gap < 2e-3f) [[likely]] {
    inv = 1.0f + t * u * gap;
  } else {
    inv = 1.0f / std::sqrt(x * x + y * y + z * z + w * w);
  }
  return {x * inv, y * inv, z * inv, w * inv};
}

// clampUnit(v + 0.0f) for a v that is not NaN, one step shorter: max(v, 0) gives +0 for either
// zero, as adding +0 first does.
inline float clampUnitNotNaN(float v) {
#if defined(__SSE__)
  return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(1.0f), _mm_max_ss(_mm_set_ss(v), _mm_setzero_ps())));
#else
  return clampUnit(v + 0.0f);
#endif
}

}  // namespace path_detail

inline bool VertexPath::locateNear(const SpanView& p, std::uint32_t key, float d, PathCursor& cursor, Span& out,
                                   bool& along) {
  if (cursor.key != key || !(d >= cursor.begin)) [[unlikely]]
    return false;
  along = cursor.step > 0;
  if (along) [[likely]] {
    // Along the path a follower is in its span or has just moved into the next one, about as
    // often either way, so neither is branched on: the span is its old one plus (d >= end), and
    // its range is origin + the distances at both ends, the very sums enter() and advance()
    // make. Past the last span the distances end in -infinity, which no d is below.
    const std::uint32_t next = cursor.span + static_cast<std::uint32_t>(d >= cursor.end);
    const float end = cursor.origin + p.distances[next + 1];
    if (d < end) [[likely]] {
      const float begin = cursor.origin + p.distances[next];
      const float scale = p.inverseSpans[next];
      cursor.begin = begin;
      cursor.end = end;
      cursor.scale = scale;
      cursor.span = next;
      // d lies in [begin, end), both finite: the product is NaN only where a span is so short
      // that its inverse overflows and d sits on its start, where 0 is the fraction anyway.
      out = {next, path_detail::clampUnitNotNaN((d - begin) * scale)};
      return true;
    }
  } else if (d < cursor.end) {
    out = {cursor.span, path_detail::clampUnit((d - cursor.begin) * cursor.scale + cursor.bias)};
    return true;
  }
  return false;
}

inline bool VertexPath::locateAhead(const SpanView& p, float d, PathCursor& cursor, Span& out) {
  // What enter() would fill in, in place. Each span's range starts where the one before ends (the
  // same sum, origin + distance), so empty spans are passed over.
  if (cursor.step <= 0) return false;
  std::uint32_t next = cursor.span;
  float end = cursor.end;
  for (int walked = 0; walked < kInlineWalk; ++walked) {
    if (++next >= p.spans) break;
    const float begin = end;
    end = cursor.origin + p.distances[next + 1];
    if (d < end) {
      cursor.begin = begin;
      cursor.end = end;
      cursor.scale = p.inverseSpans[next];
      cursor.span = next;
      out = {next, path_detail::clampUnit((d - begin) * cursor.scale + cursor.bias)};
      return true;
    }
  }
  return false;
}

inline VertexPath::Span VertexPath::locate(float d, EndOfPathInstruction mode, PathCursor& cursor) const {
  Span s;
  if (locateNear(spanView(), cursorKey(mode), d, cursor, s)) [[likely]]
    return s;
  return advance(d, mode, cursor);
}

namespace path_detail {

inline Lanes loadLanes(const void* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline Lanes splat(float f) {
  return Lanes{f, f, f, f};
}
// ((v0 + v1) + v2) + v3, the order of the scalar dot products.
inline float sumInOrder(Lanes v) {
  return ((v[0] + v[1]) + v[2]) + v[3];
}

}  // namespace path_detail

inline void VertexPath::lanesOnSpan(const SpanPose& span, float t, path_detail::Lanes& position,
                                    path_detail::Lanes& rotation) {
  using namespace path_detail;
  static_assert(offsetof(SpanPose, delta) == 16 && offsetof(SpanPose, from) == 32 && offsetof(SpanPose, to) == 48);
  // Position: lerp() = start + (end - start) * t; the fourth lane is left over.
  const Lanes at = splat(t);
  position = loadLanes(&span.start) + loadLanes(&span.delta) * at;
  // Orientation: nlerp(), a lane per component.
  const float u = 1.0f - t;
  Lanes q = loadLanes(&span.from) * splat(u) + loadLanes(&span.to) * at;
  float inv;
  if (span.gap < 2e-3f) [[likely]] {
    inv = 1.0f + t * u * span.gap;
  } else {
    inv = 1.0f / std::sqrt(sumInOrder(q * q));
  }
  rotation = q * splat(inv);
}

inline PathPose VertexPath::poseOnSpan(const SpanPose& span, float t) {
  path_detail::Lanes p, q;
  lanesOnSpan(span, t, p, q);
  // Both registers go out whole: the position's spare lane lands on the first of the rotation,
  // which the rotation then covers. (Taking the lanes out one by one costs a shuffle each.)
  static_assert(offsetof(PathPose, rotation) == 12 && sizeof(PathPose) == 28);
  PathPose out;
  std::memcpy(reinterpret_cast<char*>(&out), &p, sizeof p);
  std::memcpy(reinterpret_cast<char*>(&out) + offsetof(PathPose, rotation), &q, sizeof q);
  return out;
}

inline PathPose VertexPath::poseAtDistance(float d, EndOfPathInstruction mode, PathCursor& cursor) const {
  if (vertices_.size() < 2) {
    return vertices_.empty() ? PathPose{} : PathPose{vertices_[0].position, vertices_[0].rotation};
  }
  Span s = locate(d, mode, cursor);
  return poseOnSpan(spanPoses_[s.index], s.t);
}

inline Vec3 VertexPath::pointAtDistance(float d, EndOfPathInstruction mode, PathCursor& cursor) const {
  if (vertices_.size() < 2) return vertices_.empty() ? Vec3{} : vertices_[0].position;
  Span s = locate(d, mode, cursor);
  return lerp(vertices_[s.index].position, vertices_[s.index + 1].position, s.t);
}

inline Quat VertexPath::rotationAtDistance(float d, EndOfPathInstruction mode, PathCursor& cursor) const {
  if (vertices_.size() < 2) return vertices_.empty() ? Quat{} : vertices_[0].rotation;
  Span s = locate(d, mode, cursor);
  return path_detail::nlerp(vertices_[s.index].rotation, vertices_[s.index + 1].rotation, s.t);
}

// poseAtDistance(d, mode, cursor) for a loop over many followers of one path: what every lookup
// reads of the path is taken once, when the lookup is made, so each follower costs its own
// cursor and the arithmetic. The answers are those of poseAtDistance, bit for bit. Valid until
// the path is baked again or destroyed.
class PathLookup {
 public:
  PathLookup() = default;
  explicit PathLookup(const VertexPath& path)
      : path_(&path),
        spans_(path.vertices_.size() < 2 ? VertexPath::SpanView{} : path.spanView()),
        loopKey_(path.cursorKey(EndOfPathInstruction::Loop)) {}

  [[gnu::always_inline]] PathPose pose(float d, EndOfPathInstruction mode, PathCursor& cursor) const {
    if (spans_.spans == 0) [[unlikely]]
      return path_->poseAtDistance(d, mode, cursor);
    const VertexPath::Span s = locate(d, mode, cursor);
    return VertexPath::poseOnSpan(spans_.poses[s.index], s.t);
  }
  // pose() as lanes, for writers that take them so: the position in the first three of
  // `position`, the orientation in `rotation`. The same bits.
  using Lanes = path_detail::Lanes;
  [[gnu::always_inline]] void lanes(float d, EndOfPathInstruction mode, PathCursor& cursor, Lanes& position,
                                    Lanes& rotation) const {
    if (spans_.spans == 0) [[unlikely]] {
      const PathPose p = path_->poseAtDistance(d, mode, cursor);
      position = Lanes{p.position.x, p.position.y, p.position.z, 0.0f};
      rotation = Lanes{p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w};
      return;
    }
    spanLanes(d, mode, cursor, position, rotation);
  }
  // spanLanes() for a d in the cursor's span or the next one, the usual case each frame: false,
  // with the cursor untouched, for any other d (then pose() or spanLanes() answers it).
  [[gnu::always_inline]] bool nearLanes(float d, EndOfPathInstruction mode, PathCursor& cursor, Lanes& position,
                                        Lanes& rotation) const {
    bool along;
    return nearLanes(d, mode, cursor, position, rotation, along);
  }
  // The same, telling in `along` whether d lies on a leg travelled along the path (see
  // VertexPath::locateNear): there a greater d than the last one gives a pose of its own.
  [[gnu::always_inline]] bool nearLanes(float d, EndOfPathInstruction mode, PathCursor& cursor, Lanes& position,
                                        Lanes& rotation, bool& along) const {
    VertexPath::Span s;
    if (!VertexPath::locateNear(spans_, loopKey_ + static_cast<std::uint32_t>(mode), d, cursor, s, along)) [[unlikely]]
      return false;
    VertexPath::lanesOnSpan(spans_.poses[s.index], s.t, position, rotation);
    return true;
  }
  // spanLanes() after nearLanes() failed for the same d and cursor: the lookup starts with the
  // short walk ahead.
  [[gnu::always_inline]] void farLanes(float d, EndOfPathInstruction mode, PathCursor& cursor, Lanes& position,
                                       Lanes& rotation) const {
    VertexPath::Span s;
    const std::uint32_t key = loopKey_ + static_cast<std::uint32_t>(mode);
    if (cursor.key != key || !(d >= cursor.begin) || !VertexPath::locateAhead(spans_, d, cursor, s))
      s = path_->advance(d, mode, cursor);
    VertexPath::lanesOnSpan(spans_.poses[s.index], s.t, position, rotation);
  }
  // Whether the path has spans (two vertices or more): what spanLanes() and nearLanes() need.
  bool hasSpans() const { return spans_.spans != 0; }
  // lanes() on a path that has spans.
  [[gnu::always_inline]] void spanLanes(float d, EndOfPathInstruction mode, PathCursor& cursor, Lanes& position,
                                        Lanes& rotation) const {
    const VertexPath::Span s = locate(d, mode, cursor);
    VertexPath::lanesOnSpan(spans_.poses[s.index], s.t, position, rotation);
  }

 private:
  // The span for d: the cursor's or the next, a few on, else a walk or a search out of line.
  [[gnu::always_inline]] VertexPath::Span locate(float d, EndOfPathInstruction mode, PathCursor& cursor) const {
    VertexPath::Span s;
    const std::uint32_t key = loopKey_ + static_cast<std::uint32_t>(mode);
    if (!VertexPath::locateNear(spans_, key, d, cursor, s)) [[unlikely]] {
      if (cursor.key != key || !(d >= cursor.begin) || !VertexPath::locateAhead(spans_, d, cursor, s))
        s = path_->advance(d, mode, cursor);
    }
    return s;
  }

 private:
  const VertexPath* path_ = nullptr;
  VertexPath::SpanView spans_{};  // no spans for a path of fewer than two vertices
  std::uint32_t loopKey_ = 0;     // cursor key of Loop; the other modes follow it
};

}  // namespace haul
