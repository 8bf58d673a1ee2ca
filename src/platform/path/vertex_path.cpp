// A road path baked into vertices: what followers query for position and facing by distance.
#include "platform/path/vertex_path.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace haul {

namespace {

// Spans advance() walks along the way before it searches instead.
constexpr int kMaxWalk = 8;

bool isZero(Vec3 v) {
  return dot(v, v) < 1e-12f;
}

// Unit tangent of a segment at t; zero when the segment has no direction there at all.
Vec3 segmentTangent(const std::array<Vec3, 4>& seg, float t) {
  Vec3 d = cubicBezierDerivative(seg, t);
  if (!isZero(d)) return normalize(d);
  // A control point sitting on its anchor zeroes the derivative at that end: look a little way
  // along the curve instead.
  Vec3 c = cubicBezierPoint(seg, clamp01(t + 1e-3f)) - cubicBezierPoint(seg, clamp01(t - 1e-3f));
  if (!isZero(c)) return normalize(c);
  c = seg[3] - seg[0];
  return isZero(c) ? Vec3{} : normalize(c);
}

// Tangent at an anchor shared by two segments: the mean of both sides (they differ at corners).
Vec3 blendTangents(Vec3 incoming, Vec3 outgoing) {
  if (isZero(incoming)) return outgoing;
  if (isZero(outgoing)) return incoming;
  Vec3 s = incoming + outgoing;
  return isZero(s) ? outgoing : normalize(s);
}

// d modulo period, in [0, period); NaN and infinities give 0.
float wrapPeriod(float d, float period, float inversePeriod) {
  float r = d - period * std::floor(d * inversePeriod);
  // Rounding may land just outside; the period itself is the same place as 0.
  if (r >= period) r -= period;
  return (r >= 0.0f && r < period) ? r : 0.0f;
}

// Distance in [0, length] for a mode; `inverseLength` is 1 / length, length > 0.
float mapOnPath(float d, float length, float inverseLength, EndOfPathInstruction mode) {
  switch (mode) {
    case EndOfPathInstruction::Loop:
      if (d >= 0.0f && d < length) return d;
      return wrapPeriod(d, length, inverseLength);
    case EndOfPathInstruction::Reverse: {
      if (d >= 0.0f && d <= length) return d;
      float p = wrapPeriod(d, 2.0f * length, 0.5f * inverseLength);
      return p > length ? 2.0f * length - p : p;
    }
    case EndOfPathInstruction::Stop:
      break;
  }
  if (!(d > 0.0f)) return 0.0f;
  return d < length ? d : length;
}

}  // namespace

VertexPath::VertexPath(const BezierPath& path, const VertexPathSettings& settings) {
  bake(path, settings);
}

void VertexPath::bake(const BezierPath& path, const VertexPathSettings& settings) {
  vertices_.clear();
  inverseSpans_.clear();
  distances_.clear();
  spanPoses_.clear();
  inverseLength_ = 0.0f;
  tangents_.clear();
  ups_.clear();
  closed_ = path.closed();
  if (path.numAnchors() == 0) return;

  // 1. Place vertices on the curve, in the path's own space.
  std::vector<Vec3> points;
  std::vector<Vec3> tangents;
  const int segments = path.numSegments();
  if (segments == 0) {
    points.push_back(path.anchor(0));
    tangents.push_back({});
  } else {
    const float maxTurn = clamp(settings.maxAngleError, 0.0f, 180.0f) * kDegToRad;
    float turned = 0.0f;  // radians the curve turned since the last vertex
    const float minSpacing = std::max(settings.minVertexSpacing, 0.0f);
    // Sampling step along the curve while looking for the next vertex.
    const float step = clamp(minSpacing * 0.25f, 0.01f, 0.05f);

    auto push = [&](Vec3 p, Vec3 t) {
      points.push_back(p);
      tangents.push_back(t);
      turned = 0.0f;
    };
    const std::array<Vec3, 4> first = path.segment(0);
    Vec3 startTangent = segmentTangent(first, 0.0f);
    if (closed_) startTangent = blendTangents(segmentTangent(path.segment(segments - 1), 1.0f), startTangent);
    push(first[0], startTangent);

    for (int s = 0; s < segments; ++s) {
      const std::array<Vec3, 4> seg = path.segment(s);
      float estimate = 0.5f * (distance(seg[0], seg[3]) + distance(seg[0], seg[1]) + distance(seg[1], seg[2]) +
                               distance(seg[2], seg[3]));
      int divisions = static_cast<int>(clamp(std::ceil(estimate / step), 1.0f, 100000.0f));
      Vec3 sampleTangent = segmentTangent(seg, 0.0f);
      for (int k = 1; k < divisions; ++k) {
        float t = static_cast<float>(k) / static_cast<float>(divisions);
        Vec3 tan = segmentTangent(seg, t);
        if (isZero(tan)) continue;
        // Sum the turn sample by sample, so an S-bend that ends facing the way it began still
        // counts both of its bends; atan2 stays accurate for the tiny angles between samples.
        if (!isZero(sampleTangent)) {
          turned += std::atan2(haul::length(cross(sampleTangent, tan)), dot(sampleTangent, tan));
        }
        sampleTangent = tan;
        if (!(turned > maxTurn)) continue;  // the point is worked out only where a vertex may go
        Vec3 p = cubicBezierPoint(seg, t);
        if (distance(p, points.back()) >= minSpacing) push(p, tan);
      }
      bool lastSegment = s == segments - 1;
      if (lastSegment && closed_) break;  // the seam is added below
      Vec3 incoming = segmentTangent(seg, 1.0f);
      Vec3 outgoing = lastSegment ? incoming : segmentTangent(path.segment(s + 1), 0.0f);
      Vec3 tan = blendTangents(incoming, outgoing);
      if (distance(seg[3], points.back()) > 1e-5f) {
        push(seg[3], tan);
      } else {  // the anchor coincides with the last vertex: the anchor wins
        points.back() = seg[3];
        tangents.back() = tan;
      }
    }
    if (closed_) {
      // Repeat the first vertex exactly, so Loop queries are continuous across the seam.
      if (points.size() > 1 && distance(points[0], points.back()) <= 1e-5f) {
        points.back() = points[0];
        tangents.back() = tangents[0];
      } else {
        push(points[0], tangents[0]);
      }
    }
  }

  // Vertices whose curve had no direction borrow their neighbour's tangent.
  for (std::size_t i = 1; i < tangents.size(); ++i)
    if (isZero(tangents[i])) tangents[i] = tangents[i - 1];
  for (std::size_t i = tangents.size() - 1; i > 0; --i)
    if (isZero(tangents[i - 1])) tangents[i - 1] = tangents[i];

  // 2. Place in the world; orientations from tangent and up; cumulative distances.
  const Quat placement = normalize(settings.rotation);
  const Vec3 upHint = placement * path.globalUp();
  vertices_.resize(points.size());
  tangents_.resize(points.size());
  ups_.resize(points.size());
  float travelled = 0.0f;
  for (std::size_t i = 0; i < points.size(); ++i) {
    Vertex& v = vertices_[i];
    v.position = placement * points[i] + settings.offset;
    Vec3 tan = isZero(tangents[i]) ? placement * Vec3::forward() : normalize(placement * tangents[i]);
    if (i > 0) travelled += distance(vertices_[i - 1].position, v.position);
    v.distance = travelled;
    // Where the tangent runs along the up, keep the previous vertex's up rather than flip.
    Vec3 hint = upHint;
    if (i > 0 && dot(cross(hint, tan), cross(hint, tan)) < 1e-6f) hint = ups_[i - 1];
    Quat q = Quat::lookRotation(tan, hint);
    if (i > 0 && dot(q, vertices_[i - 1].rotation) < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    v.rotation = q;
    tangents_[i] = tan;
    ups_[i] = q * Vec3::up();
  }
  if (closed_ && vertices_.size() > 1) vertices_.back().position = vertices_.front().position;
  inverseSpans_.assign(vertices_.size(), 0.0f);
  for (std::size_t i = 0; i + 1 < vertices_.size(); ++i) {
    float span = vertices_[i + 1].distance - vertices_[i].distance;
    if (span > 0.0f) inverseSpans_[i] = 1.0f / span;
  }
  distances_.reserve(vertices_.size() + 1);
  for (const Vertex& v : vertices_) distances_.push_back(v.distance);
  // One past the end for the step into the next span: no distance is below it.
  distances_.push_back(-std::numeric_limits<float>::infinity());
  // The same expressions as lerp() and path_detail::nlerp() start with.
  for (std::size_t i = 0; i + 1 < vertices_.size(); ++i) {
    const Vertex& a = vertices_[i];
    const Vertex& b = vertices_[i + 1];
    SpanPose sp;
    sp.start = a.position;
    sp.delta = b.position - a.position;
    sp.from = a.rotation;
    sp.to = b.rotation;
    sp.gap = 1.0f - (a.rotation.x * b.rotation.x + a.rotation.y * b.rotation.y + a.rotation.z * b.rotation.z +
                     a.rotation.w * b.rotation.w);
    spanPoses_.push_back(sp);
  }
  if (length() > 0.0f) inverseLength_ = 1.0f / length();
  static std::atomic<std::uint32_t> bakes{0};
  bakeId_ = ++bakes;
}

float VertexPath::mapDistance(float d, float length, EndOfPathInstruction mode) {
  if (!(length > 0.0f)) return 0.0f;
  return mapOnPath(d, length, 1.0f / length, mode);
}

VertexPath::Span VertexPath::enter(std::uint32_t i, float d, float origin, std::int32_t step, std::uint32_t key,
                                   PathCursor& cursor) const {
  const float a = vertices_[i].distance, b = vertices_[i + 1].distance, inv = inverseSpans_[i];
  if (step >= 0) {
    cursor.begin = origin + a;
    cursor.end = origin + b;
    cursor.scale = inv;
    cursor.bias = 0.0f;
  } else {  // distance grows while the path is travelled back: d = origin - (distance on path)
    cursor.begin = origin - b;
    cursor.end = origin - a;
    cursor.scale = -inv;
    cursor.bias = 1.0f;
  }
  cursor.origin = origin;
  cursor.span = i;
  cursor.step = step;
  // An empty span, or distances so large that the range rounds away, are never cached.
  cursor.key = cursor.end > cursor.begin ? key : 0;
  return {i, clamp01((d - cursor.begin) * cursor.scale + cursor.bias)};
}

VertexPath::Span VertexPath::advance(float d, EndOfPathInstruction mode, PathCursor& cursor) const {
  // Most frames that leave a span have just moved on along the way: into the next span, or a
  // few spans on where spans are short and the follower fast. Walk there within this lap (or
  // leg) of the path; the ranges are the ones enter() gives, so the span found is the one a
  // refill would settle on.
  const std::uint32_t key = cursorKey(mode);
  if (cursor.key == key && cursor.step != 0) {
    const std::uint32_t spans = static_cast<std::uint32_t>(vertices_.size() - 1);
    const std::uint32_t step = static_cast<std::uint32_t>(cursor.step);
    std::uint32_t next = cursor.span;
    for (int walked = 0; walked < kMaxWalk; ++walked) {
      next += step;
      if (next >= spans) break;  // past either end (0 - 1 wraps high)
      const float a = vertices_[next].distance, b = vertices_[next + 1].distance;
      const float begin = cursor.step > 0 ? cursor.origin + a : cursor.origin - b;
      const float end = cursor.step > 0 ? cursor.origin + b : cursor.origin - a;
      if (d < begin) break;  // went back: search
      if (d < end) return enter(next, d, cursor.origin, cursor.step, key, cursor);
    }
  }
  return refill(d, mode, cursor);
}

VertexPath::Span VertexPath::refill(float d, EndOfPathInstruction mode, PathCursor& cursor) const {
  const Vertex* v = vertices_.data();
  const std::uint32_t last = static_cast<std::uint32_t>(vertices_.size() - 2);  // last span
  const float length = v[last + 1].distance;
  const std::uint32_t key = cursorKey(mode);

  if (!std::isfinite(d) || !(length > 0.0f)) {  // answered, never cached
    float t = mapDistance(d, length, mode);
    std::uint32_t i = length > 0.0f ? searchSpan(t) : 0;
    cursor.key = 0;
    cursor.span = i;
    return {i, clamp01((t - v[i].distance) * inverseSpans_[i])};
  }

  float t = 0.0f;       // distance on the path
  float origin = 0.0f;  // d = origin + t along the path, origin - t back along it
  std::int32_t step = 1;
  switch (mode) {
    case EndOfPathInstruction::Loop:
      t = wrapPeriod(d, length, inverseLength_);
      origin = d - t;
      break;
    case EndOfPathInstruction::Reverse: {
      float p = wrapPeriod(d, 2.0f * length, 0.5f * inverseLength_);
      if (p > length) {
        t = 2.0f * length - p;
        origin = (d - p) + 2.0f * length;
        step = -1;
      } else {
        t = p;
        origin = d - p;
      }
      break;
    }
    case EndOfPathInstruction::Stop:
      if (d >= length) {  // resting at the end from here on
        cursor = {length, std::numeric_limits<float>::infinity(), 0.0f, 1.0f, 0.0f, last, key, 0};
        return {last, 1.0f};
      }
      if (d < 0.0f) {  // waiting at the start
        cursor = {std::numeric_limits<float>::lowest(), 0.0f, 0.0f, 0.0f, 0.0f, 0, key, 0};
        return {0, 0.0f};
      }
      t = d;
      break;
  }

  // The old span or a neighbour is the usual answer; otherwise search.
  std::uint32_t i = std::min(cursor.span, last);
  auto inSpan = [&](std::uint32_t k) { return t >= v[k].distance && (k == last || t < v[k + 1].distance); };
  if (!inSpan(i)) {
    if (i < last && inSpan(i + 1)) {
      ++i;
    } else if (i > 0 && inSpan(i - 1)) {
      --i;
    } else {
      i = searchSpan(t);
    }
  }
  Span found = enter(i, d, origin, step, key, cursor);
  if (cursor.key != 0 && !(d >= cursor.begin && d < cursor.end)) {
    // Rounding put d just outside the range of the span found from t: the neighbour whose range
    // holds it answers, so that this lookup and the next ones from the cursor agree.
    std::uint32_t j = d >= cursor.end ? i + static_cast<std::uint32_t>(step) : i - static_cast<std::uint32_t>(step);
    if (j <= last) {
      PathCursor neighbour = cursor;
      Span other = enter(j, d, origin, step, key, neighbour);
      if (neighbour.key != 0 && d >= neighbour.begin && d < neighbour.end) {
        cursor = neighbour;
        return other;
      }
    }
  }
  return found;
}

std::uint32_t VertexPath::searchSpan(float t) const {
  std::uint32_t lo = 0, hi = static_cast<std::uint32_t>(vertices_.size() - 2);
  while (lo < hi) {
    std::uint32_t mid = (lo + hi + 1) / 2;
    if (vertices_[mid].distance <= t) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

Vec3 VertexPath::directionAtDistance(float d, EndOfPathInstruction mode, PathCursor& cursor) const {
  if (vertices_.size() < 2) return vertices_.empty() ? Vec3::forward() : tangents_[0];
  Span s = locate(d, mode, cursor);
  Vec3 dir = normalize(lerp(tangents_[s.index], tangents_[s.index + 1], s.t));
  return isZero(dir) ? tangents_[s.index + 1] : dir;
}

Vec3 VertexPath::upAtDistance(float d, EndOfPathInstruction mode, PathCursor& cursor) const {
  if (vertices_.size() < 2) return vertices_.empty() ? Vec3::up() : ups_[0];
  Span s = locate(d, mode, cursor);
  Vec3 up = normalize(lerp(ups_[s.index], ups_[s.index + 1], s.t));
  return isZero(up) ? ups_[s.index + 1] : up;
}

PathPose VertexPath::poseAtDistance(float d, EndOfPathInstruction mode) const {
  PathCursor cursor;
  return poseAtDistance(d, mode, cursor);
}
Vec3 VertexPath::pointAtDistance(float d, EndOfPathInstruction mode) const {
  PathCursor cursor;
  return pointAtDistance(d, mode, cursor);
}
Quat VertexPath::rotationAtDistance(float d, EndOfPathInstruction mode) const {
  PathCursor cursor;
  return rotationAtDistance(d, mode, cursor);
}
Vec3 VertexPath::directionAtDistance(float d, EndOfPathInstruction mode) const {
  PathCursor cursor;
  return directionAtDistance(d, mode, cursor);
}
Vec3 VertexPath::upAtDistance(float d, EndOfPathInstruction mode) const {
  PathCursor cursor;
  return upAtDistance(d, mode, cursor);
}

float VertexPath::closestDistanceAlongPath(Vec3 worldPoint) const {
  float best = std::numeric_limits<float>::infinity();
  float bestDistance = 0.0f;
  for (std::size_t i = 0; i + 1 < vertices_.size(); ++i) {
    const Vertex& a = vertices_[i];
    const Vertex& b = vertices_[i + 1];
    Vec3 ab = b.position - a.position;
    float len2 = dot(ab, ab);
    float t = len2 > 0.0f ? clamp01(dot(worldPoint - a.position, ab) / len2) : 0.0f;
    Vec3 q = a.position + ab * t;
    float d2 = dot(worldPoint - q, worldPoint - q);
    if (d2 < best) {  // strict: on a closed path the start wins over the seam at length()
      best = d2;
      bestDistance = a.distance + (b.distance - a.distance) * t;
    }
  }
  return bestDistance;
}

Vec3 VertexPath::closestPointOnPath(Vec3 worldPoint) const {
  PathCursor cursor;
  return pointAtDistance(closestDistanceAlongPath(worldPoint), EndOfPathInstruction::Stop, cursor);
}

}  // namespace haul
