// Road path component: authoring data to a baked vertex path.
#include "platform/path/road_path.h"

namespace haul {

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
  vertexPath_.bake(bezier_, s);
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
