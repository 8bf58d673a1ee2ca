// A road path in a scene: a Bézier chain through authored anchors (smooth
// automatic control points) or explicit points, baked to a vertex path on
// first use. Followers ask it for the point and rotation at a distance.
#pragma once

#include <vector>

#include "platform/object/component_type.h"
#include "platform/path/bezier_path.h"
#include "platform/path/path_change_notifier.h"
#include "platform/path/vertex_path.h"

namespace haul {

class RoadPath : public Component {
  HAUL_COMPONENT(RoadPath)
 public:
  // Anchors in world space; control points follow automatically.
  std::vector<Vec3> anchors;
  // Explicit points (anchor, control, control, anchor, ...) instead of anchors.
  std::vector<Vec3> points;
  bool closed = false;
  float spacing = 0.2f;

  const VertexPath& path() {
    if (!baked_) [[unlikely]]
      bake();
    return vertexPath_;
  }
  BezierPath& bezier();
  // Replaces the anchors, rebakes and tells the edit handlers.
  void setAnchors(std::vector<Vec3> newAnchors);
  // Told after every rebake caused by an edit.
  PathChangeNotifier& changed() { return changed_; }
  void awake() override;

 private:
  void bake();
  bool baked_ = false;
  BezierPath bezier_;
  VertexPath vertexPath_;
  PathChangeNotifier changed_;
};

}  // namespace haul
