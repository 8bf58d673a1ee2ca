// Road path component: authoring data to a baked vertex path.
#include "platform/path/road_path.h"

#include <algorithm>
#include <cstring>

namespace haul {

namespace {

// The last few roads baked on this thread, by their whole shape: a level
// loaded again (a restart, the next try) finds its roads' vertices instead of
// sampling the curves again. A copy of a bake is the bake itself (cursors
// carry over), and any difference in a point, the closed flag, the up or the
// settings is a different road.
struct BakedRoad {
  std::vector<Vec3> points;
  bool closed = false;
  Vec3 up;
  float maxAngleError = 0;
  float minVertexSpacing = 0;
  VertexPath path;
};
constexpr std::size_t kKeptBakes = 8;  // more than the roads of any one map

bool sameBits(const void* a, const void* b, std::size_t bytes) {
  return std::memcmp(a, b, bytes) == 0;
}

bool sameRoad(const BakedRoad& r, const BezierPath& shape, const VertexPathSettings& s) {
  const std::vector<Vec3>& pts = shape.points();
  const Vec3 up = shape.globalUp();
  return r.closed == shape.closed() && r.points.size() == pts.size() && sameBits(&r.up, &up, sizeof up) &&
         sameBits(&r.maxAngleError, &s.maxAngleError, sizeof s.maxAngleError) &&
         sameBits(&r.minVertexSpacing, &s.minVertexSpacing, sizeof s.minVertexSpacing) &&
         (pts.empty() || sameBits(r.points.data(), pts.data(), pts.size() * sizeof(Vec3)));
}

// Road bakes use no placement (offset and rotation stay at their defaults).
void bakeRoad(const BezierPath& shape, const VertexPathSettings& s, VertexPath& out) {
  thread_local std::vector<BakedRoad> kept;  // most recent last
  for (std::size_t i = kept.size(); i-- > 0;) {
    if (!sameRoad(kept[i], shape, s)) continue;
    out = kept[i].path;
    if (i + 1 != kept.size())
      std::rotate(kept.begin() + static_cast<std::ptrdiff_t>(i), kept.begin() + static_cast<std::ptrdiff_t>(i + 1),
                  kept.end());
    return;
  }
  out.bake(shape, s);
  if (kept.size() == kKeptBakes) kept.erase(kept.begin());
  kept.push_back({shape.points(), shape.closed(), shape.globalUp(), s.maxAngleError, s.minVertexSpacing, out});
}

}  // namespace

HAUL_REGISTER_COMPONENT(RoadPath)
void RoadPath::describe(TypeBuilder<RoadPath>& t) {
  t.field("anchors", &RoadPath::anchors)
      .field("points", &RoadPath::points)
      .field("closed", &RoadPath::closed)
      .field("spacing", &RoadPath::spacing);
}

void RoadPath::bake() {
  if (!points.empty() && BezierPath::isValidPointCount(points.size(), closed))
    bezier_.setPoints(points, closed);
  else if (anchors.size() >= 2)
    bezier_.setAnchors(anchors, closed);
  else
    bezier_.setAnchors(std::vector<Vec3>{node().position(), node().position() + Vec3::forward()}, false);
  VertexPathSettings s;
  s.minVertexSpacing = spacing > 0.01f ? spacing : 0.01f;
  bakeRoad(bezier_, s, vertexPath_);
  baked_ = true;
}

void RoadPath::awake() {
  path();
}

BezierPath& RoadPath::bezier() {
  if (!baked_) bake();
  return bezier_;
}

void RoadPath::setAnchors(std::vector<Vec3> newAnchors) {
  anchors = std::move(newAnchors);
  points.clear();
  bake();
  changed_.notify();
}

}  // namespace haul
