// The authored shape of a road path: a chain of cubic Bézier segments through anchor points.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/math/math.h"
#include "platform/path/path_change_notifier.h"

namespace haul {

// How the control points of a path are obtained.
enum class BezierControlMode {
  Automatic,  // derived from the anchors: smooth, each control ~1/3 of the way to the neighbour
  Free,       // as authored; moving an anchor drags its two control points along
};

// A chain of cubic Bézier segments.
//
// Point layout: [a0, c0out, c1in, a1, c1out, c2in, a2, ...]. Anchor k sits at index 3k, its
// outgoing control at 3k + 1 and its incoming control at 3k - 1. An open path with n anchors has
// 3(n - 1) + 1 points and n - 1 segments; a closed path has 3n points and n segments, the last
// running from the last anchor back to a0 through the final two control points.
//
// Single-threaded value type; copies do not take the change handlers (see PathChangeNotifier).
// Every mutator runs the handlers of changed() once the new shape is in place. References into
// points() stay valid until the next mutator call. Indices out of range throw std::out_of_range.
class BezierPath {
 public:
  static constexpr float kDefaultAutoControlLength = 0.3f;

  // An empty path: no points, no segments.
  BezierPath() = default;

  // A smooth path through the anchors in Automatic mode.
  static BezierPath fromAnchors(std::span<const Vec3> anchors, bool closed = false);
  // A path from explicit points in the layout above, in Free mode.
  // Throws std::invalid_argument when the count does not fit the layout (see isValidPointCount).
  static BezierPath fromPoints(std::span<const Vec3> points, bool closed = false);
  // True when `count` points form a path: 3n + 1 (n >= 0) when open, 3n (n >= 1) when closed.
  static bool isValidPointCount(std::size_t count, bool closed);

  // Replace the whole shape (same rules as fromAnchors / fromPoints); handlers are kept and run.
  void setAnchors(std::span<const Vec3> anchors, bool closed);
  void setPoints(std::span<const Vec3> points, bool closed);

  const std::vector<Vec3>& points() const { return points_; }
  int numPoints() const { return static_cast<int>(points_.size()); }
  int numAnchors() const;
  int numSegments() const;
  Vec3 point(int index) const;
  Vec3 anchor(int anchorIndex) const { return point(anchorIndex * 3); }
  static constexpr bool isAnchorIndex(int index) { return index % 3 == 0; }

  bool closed() const { return closed_; }
  // Opening drops the closing segment's controls; closing adds them (placed by the control mode).
  void setClosed(bool closed);

  BezierControlMode controlMode() const { return mode_; }
  // Switching to Automatic recomputes every control point.
  void setControlMode(BezierControlMode mode);
  // Control distance in Automatic mode, as a fraction of the distance to the neighbouring anchor.
  float autoControlLength() const { return autoControlLength_; }
  void setAutoControlLength(float fraction);

  // The path's up: followers keep it as their up wherever the path allows. Defaults to world up.
  Vec3 globalUp() const { return globalUp_; }
  // A zero vector is ignored; anything else is normalised.
  void setGlobalUp(Vec3 up);

  // Moves one point. Moving an anchor moves its control points by the same amount (Free mode) or
  // re-derives the controls (Automatic mode). Moving a control point in Automatic mode switches the
  // path to Free mode first, so the edit sticks.
  void setPoint(int index, Vec3 position);
  void setAnchor(int anchorIndex, Vec3 position) { setPoint(anchorIndex * 3, position); }
  // Appends an anchor at the end (before the closing segment on a closed path).
  void addAnchor(Vec3 position);

  // The four points of a segment: start anchor, two controls, end anchor.
  std::array<Vec3, 4> segment(int segmentIndex) const;
  // Position and first derivative (d/dt) on a segment, t in [0, 1].
  Vec3 evaluate(int segmentIndex, float t) const;
  Vec3 derivative(int segmentIndex, float t) const;

  // Edit notification. Handlers run after every change of shape, closed flag or up.
  PathChangeNotifier& changed() { return changed_; }
  // Runs the handlers without changing anything (for owners that changed how the path is used).
  void notifyChanged() { changed_.notify(); }

 private:
  void checkIndex(int index) const;
  void placeFreeClosingControls();
  void recomputeAutoControls();
  int wrapIndex(int index) const;

  std::vector<Vec3> points_;
  bool closed_ = false;
  BezierControlMode mode_ = BezierControlMode::Free;
  float autoControlLength_ = kDefaultAutoControlLength;
  Vec3 globalUp_ = Vec3::up();
  PathChangeNotifier changed_;
};

// Cubic Bézier helpers on four points. Inline: a bake evaluates them at every
// few centimetres of a road.
inline Vec3 cubicBezierPoint(const std::array<Vec3, 4>& p, float t) {
  float u = 1.0f - t;
  return p[0] * (u * u * u) + p[1] * (3.0f * u * u * t) + p[2] * (3.0f * u * t * t) + p[3] * (t * t * t);
}
inline Vec3 cubicBezierDerivative(const std::array<Vec3, 4>& p, float t) {
  float u = 1.0f - t;
  return (p[1] - p[0]) * (3.0f * u * u) + (p[2] - p[1]) * (6.0f * u * t) + (p[3] - p[2]) * (3.0f * t * t);
}

}  // namespace haul
