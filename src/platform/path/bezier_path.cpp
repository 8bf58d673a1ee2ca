// The authored shape of a road path: a chain of cubic Bézier segments through anchor points.
#include "platform/path/bezier_path.h"

#include <stdexcept>
#include <string>

namespace haul {

// Stores a chain of cubic curves as one flat point array in which every third entry is an anchor,
// and edits and samples it. Edits that add or remove points resize the array so that its count
// keeps fitting the open or closed layout, because the index arithmetic throughout depends on it.
// In Automatic mode recomputeAutoControls derives the control points from the anchors; in Free
// mode they stay as placed. Notification comes last in an edit, so handlers see the finished
// shape.
bool BezierPath::isValidPointCount(std::size_t count, bool closed) {
  if (count == 0) return true;
  return closed ? count % 3 == 0 : count % 3 == 1;
}

BezierPath BezierPath::fromAnchors(std::span<const Vec3> anchors, bool closed) {
  BezierPath path;
  path.setAnchors(anchors, closed);
  return path;
}

BezierPath BezierPath::fromPoints(std::span<const Vec3> points, bool closed) {
  BezierPath path;
  path.setPoints(points, closed);
  return path;
}

void BezierPath::setAnchors(std::span<const Vec3> anchors, bool closed) {
  points_.clear();
  closed_ = closed;
  mode_ = BezierControlMode::Automatic;
  const std::size_t n = anchors.size();
  if (n > 0) {
    // Three anchors take 9 points closed and 7 open. The size must be final before the controls
    // are computed, since index wrapping uses it.
    points_.resize(closed ? 3 * n : 3 * (n - 1) + 1);
    for (std::size_t k = 0; k < n; ++k) points_[3 * k] = anchors[k];
    recomputeAutoControls();
  }
  changed_.notify();
}

void BezierPath::setPoints(std::span<const Vec3> points, bool closed) {
  // Checked before anything is assigned, so a throw leaves the old shape intact and runs no
  // handlers.
  if (!isValidPointCount(points.size(), closed)) {
    throw std::invalid_argument("a " + std::string(closed ? "closed" : "open") + " path cannot have " +
                                std::to_string(points.size()) + " points (needs " + (closed ? "3n" : "3n + 1") + ")");
  }
  points_.assign(points.begin(), points.end());
  closed_ = closed;
  mode_ = BezierControlMode::Free;
  changed_.notify();
}

int BezierPath::numAnchors() const {
  if (points_.empty()) return 0;
  int n = numPoints();
  // Closed, 9 points give 3 anchors; open, 7 points give (7 - 1) / 3 + 1 = 3.
  return closed_ ? n / 3 : (n - 1) / 3 + 1;
}

int BezierPath::numSegments() const {
  int anchors = numAnchors();
  if (closed_) return anchors;
  return anchors > 0 ? anchors - 1 : 0;
}

void BezierPath::checkIndex(int index) const {
  if (index < 0 || index >= numPoints()) {
    throw std::out_of_range("path point " + std::to_string(index) + " out of range (path has " +
                            std::to_string(numPoints()) + " points)");
  }
}

Vec3 BezierPath::point(int index) const {
  checkIndex(index);
  return points_[static_cast<std::size_t>(index)];
}

int BezierPath::wrapIndex(int index) const {
  int n = numPoints();
  // The remainder of a negative index is negative in C++, hence the added n: with 9 points, -1
  // becomes 8, the control arriving at anchor 0. The path must not be empty.
  return ((index % n) + n) % n;
}

void BezierPath::setClosed(bool closed) {
  if (closed == closed_) return;
  closed_ = closed;
  if (!points_.empty()) {
    if (closed) {
      // The two new slots follow the last anchor (7 points become 9), and both branches below fill
      // them.
      points_.resize(points_.size() + 2);
      if (mode_ == BezierControlMode::Automatic) {
        recomputeAutoControls();
      } else {
        placeFreeClosingControls();
      }
    } else {
      points_.resize(points_.size() - 2);
      // The first and last anchors are ends again, so their remaining controls follow the rule for
      // ends.
      if (mode_ == BezierControlMode::Automatic) recomputeAutoControls();
    }
  }
  changed_.notify();
}

void BezierPath::placeFreeClosingControls() {
  // The closing segment starts straight: controls at a third and two thirds of the chord.
  std::size_t n = points_.size();
  Vec3 last = points_[n - 3], first = points_[0];
  points_[n - 2] = lerp(last, first, 1.0f / 3.0f);
  points_[n - 1] = lerp(last, first, 2.0f / 3.0f);
}

void BezierPath::setControlMode(BezierControlMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  // Switching to Free moves no point, so no handlers run.
  if (mode == BezierControlMode::Automatic) {
    recomputeAutoControls();
    changed_.notify();
  }
}

void BezierPath::setAutoControlLength(float fraction) {
  // A negative fraction becomes 0, which puts controls on their anchors. In Free mode the value is
  // only stored, for a later switch to Automatic.
  autoControlLength_ = std::max(fraction, 0.0f);
  if (mode_ == BezierControlMode::Automatic) {
    recomputeAutoControls();
    changed_.notify();
  }
}

void BezierPath::setGlobalUp(Vec3 up) {
  Vec3 n = normalize(up);
  if (n == Vec3{}) return;
  globalUp_ = n;
  changed_.notify();
}

void BezierPath::setPoint(int index, Vec3 position) {
  checkIndex(index);
  const std::size_t i = static_cast<std::size_t>(index);
  if (isAnchorIndex(index)) {
    Vec3 delta = position - points_[i];
    points_[i] = position;
    if (mode_ == BezierControlMode::Automatic) {
      recomputeAutoControls();
    } else {
      if (index + 1 < numPoints()) points_[i + 1] += delta;
      // An open path's first anchor has no incoming control; on a closed path of 9 points, moving
      // anchor 0 also moves point 8.
      if (index > 0 || closed_) points_[static_cast<std::size_t>(wrapIndex(index - 1))] += delta;
    }
  } else {
    mode_ = BezierControlMode::Free;
    points_[i] = position;
  }
  changed_.notify();
}

void BezierPath::addAnchor(Vec3 position) {
  if (points_.empty()) {
    points_.push_back(position);
    // A closed path needs three points per anchor, so a lone anchor gets both controls on top of
    // itself.
    if (closed_) points_.insert(points_.end(), {position, position});
  } else if (!closed_) {
    Vec3 last = points_.back();
    points_.insert(points_.end(), {lerp(last, position, 1.0f / 3.0f), lerp(last, position, 2.0f / 3.0f), position});
  } else {
    // Split the closing segment at the new anchor; the old closing controls keep the tangents of
    // the last and the first anchor.
    std::size_t n = points_.size();
    Vec3 last = points_[n - 3], first = points_[0];
    Vec3 lastOut = points_[n - 2], firstIn = points_[n - 1];
    // Two controls go and five points come in, so 9 points become 12; the saved lastOut returns to
    // its old index and firstIn ends the array.
    points_.resize(n - 2);
    points_.insert(points_.end(),
                   {lastOut, lerp(position, last, 1.0f / 3.0f), position, lerp(position, first, 1.0f / 3.0f), firstIn});
  }
  if (mode_ == BezierControlMode::Automatic) recomputeAutoControls();
  changed_.notify();
}

void BezierPath::recomputeAutoControls() {
  const int n = numAnchors();
  if (n == 0) return;
  const float k = autoControlLength_;
  auto at = [this](int index) -> Vec3& { return points_[static_cast<std::size_t>(wrapIndex(index))]; };

  // Interior anchors (every anchor of a closed path): the tangent bisects the directions to the
  // two neighbours, so uneven spacing does not tilt it; each control reaches `k` of the way to
  // its own neighbour.
  for (int a = 0; a < n; ++a) {
    bool interior = closed_ || (a > 0 && a < n - 1);
    if (!interior) continue;
    // Only anchors are read here and only controls written below, so the visiting order does not
    // matter.
    Vec3 p = at(3 * a), prev = at(3 * a - 3), next = at(3 * a + 3);
    Vec3 toPrev = normalize(prev - p), toNext = normalize(next - p);
    Vec3 dir = normalize(toNext - toPrev);
    if (dir == Vec3{}) {
      // The path doubles back on itself here: turn sideways, around the path's up.
      dir = normalize(cross(globalUp_, toNext));
      // The cross product vanishes when the neighbour lies straight along the up.
      if (dir == Vec3{}) dir = toNext;
    }
    // With k = 0.3, neighbours 10 ahead and 2 behind put the controls 3 ahead and 0.6 behind on
    // one line.
    at(3 * a + 1) = p + dir * (distance(next, p) * k);
    at(3 * a - 1) = p - dir * (distance(prev, p) * k);
  }
  // A single open anchor has no controls; index 1 would wrap onto the anchor itself.
  if (closed_ || n < 2) return;

  // The ends of an open path aim at the neighbour's control point, which bends them gently into
  // the curve (a straight line when there are only two anchors).
  Vec3 first = at(0), second = at(3);
  // Needs the loop above to have run, as point 2 is the neighbour's freshly derived control.
  Vec3 secondIn = n > 2 ? at(2) : second;
  at(1) = first + normalize(secondIn - first) * (distance(second, first) * k);
  int lastIdx = 3 * (n - 1);
  Vec3 last = at(lastIdx), beforeLast = at(lastIdx - 3);
  Vec3 beforeLastOut = n > 2 ? at(lastIdx - 2) : beforeLast;
  at(lastIdx - 1) = last + normalize(beforeLastOut - last) * (distance(beforeLast, last) * k);
}

std::array<Vec3, 4> BezierPath::segment(int segmentIndex) const {
  if (segmentIndex < 0 || segmentIndex >= numSegments()) {
    throw std::out_of_range("path segment " + std::to_string(segmentIndex) + " out of range (path has " +
                            std::to_string(numSegments()) + " segments)");
  }
  int base = segmentIndex * 3;
  // Only the end anchor can pass the array's end: in a closed path of 9 points, segment 2 starts
  // at 6 and ends at 9, which wraps to 0.
  return {points_[static_cast<std::size_t>(base)], points_[static_cast<std::size_t>(base + 1)],
          points_[static_cast<std::size_t>(base + 2)], points_[static_cast<std::size_t>(wrapIndex(base + 3))]};
}

Vec3 BezierPath::evaluate(int segmentIndex, float t) const {
  // t is not clamped; values outside [0, 1] extrapolate the cubic.
  return cubicBezierPoint(segment(segmentIndex), t);
}

Vec3 BezierPath::derivative(int segmentIndex, float t) const {
  // Not a unit vector: at t = 0 it is three times the offset from anchor to control, so zero when
  // they coincide.
  return cubicBezierDerivative(segment(segmentIndex), t);
}

}  // namespace haul
