// Road paths: Bézier shape, baking, distance queries under each end-of-path mode, edit handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/path/bezier_path.h"
#include "platform/path/path_change_notifier.h"
#include "platform/path/vertex_path.h"

namespace haul {
namespace {

using Mode = EndOfPathInstruction;

void expectNear(Vec3 a, Vec3 b, float tol, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

Vec3 forwardOf(Quat q) {
  return q * Vec3::forward();
}
Vec3 upOf(Quat q) {
  return q * Vec3::up();
}

BezierPath straightLine() {
  return BezierPath::fromAnchors(std::vector<Vec3>{{0, 0, 0}, {10, 0, 0}});
}

// The corners of a 20 x 20 square as the anchors of a closed loop (it bulges out between them).
BezierPath squareLoop() {
  return BezierPath::fromAnchors(std::vector<Vec3>{{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}}, true);
}

// A wavy closed road of roughly 500 units.
BezierPath wavyLoop() {
  std::vector<Vec3> anchors;
  for (int i = 0; i < 24; ++i) {
    float a = 2.0f * kPi * static_cast<float>(i) / 24.0f;
    float r = 75.0f + 8.0f * std::sin(3.0f * a);
    anchors.push_back({r * std::cos(a), 2.0f * std::sin(2.0f * a), r * std::sin(a)});
  }
  return BezierPath::fromAnchors(anchors, true);
}

// ---------------------------------------------------------------- Bézier shape

TEST(BezierPath, LayoutCountsForOpenAndClosed) {
  BezierPath open = BezierPath::fromAnchors(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 1}});
  EXPECT_EQ(open.numPoints(), 7);
  EXPECT_EQ(open.numAnchors(), 3);
  EXPECT_EQ(open.numSegments(), 2);
  BezierPath loop = squareLoop();
  EXPECT_EQ(loop.numPoints(), 12);
  EXPECT_EQ(loop.numAnchors(), 4);
  EXPECT_EQ(loop.numSegments(), 4);
  // The closing segment ends on the first anchor.
  expectNear(loop.evaluate(3, 1.0f), loop.anchor(0), 1e-6f);
  EXPECT_EQ(loop.segment(3)[3], loop.anchor(0));
}

TEST(BezierPath, FromPointsRejectsCountsThatDoNotFitTheLayout) {
  std::vector<Vec3> five(5), six(6), seven(7);
  EXPECT_THROW(BezierPath::fromPoints(five, false), std::invalid_argument);
  EXPECT_THROW(BezierPath::fromPoints(six, false), std::invalid_argument);
  EXPECT_THROW(BezierPath::fromPoints(seven, true), std::invalid_argument);
  EXPECT_NO_THROW(BezierPath::fromPoints(seven, false));
  EXPECT_NO_THROW(BezierPath::fromPoints(six, true));
  BezierPath p = BezierPath::fromPoints(seven, false);
  EXPECT_THROW(p.setPoint(7, {}), std::out_of_range);
  EXPECT_THROW(p.segment(2), std::out_of_range);
}

TEST(BezierPath, SegmentPassesThroughItsAnchorsWithTheControlTangents) {
  std::vector<Vec3> pts{{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 0, 3}};
  BezierPath p = BezierPath::fromPoints(pts);
  expectNear(p.evaluate(0, 0.0f), pts[0], 1e-6f);
  expectNear(p.evaluate(0, 1.0f), pts[3], 1e-6f);
  expectNear(p.derivative(0, 0.0f), (pts[1] - pts[0]) * 3.0f, 1e-5f);
  expectNear(p.derivative(0, 1.0f), (pts[3] - pts[2]) * 3.0f, 1e-5f);
  // Symmetric cubic: the midpoint is the mean of the de Casteljau construction.
  expectNear(p.evaluate(0, 0.5f), (pts[0] + pts[1] * 3.0f + pts[2] * 3.0f + pts[3]) / 8.0f, 1e-5f);
}

TEST(BezierPath, AutomaticControlsAreSmoothAndAThirdOfTheWayToTheNeighbour) {
  // Uneven spacing on purpose: the control lengths follow each side's own distance.
  std::vector<Vec3> anchors{{0, 0, 0}, {10, 0, 0}, {14, 0, 6}, {14, 0, 30}};
  BezierPath p = BezierPath::fromAnchors(anchors);
  float k = BezierPath::kDefaultAutoControlLength;
  for (int a = 1; a < 3; ++a) {
    Vec3 in = p.point(3 * a - 1), at = p.anchor(a), out = p.point(3 * a + 1);
    Vec3 dirIn = normalize(at - in), dirOut = normalize(out - at);
    expectNear(dirIn, dirOut, 1e-5f, "controls collinear through the anchor");
    EXPECT_NEAR(distance(in, at), k * distance(p.anchor(a - 1), at), 1e-4f);
    EXPECT_NEAR(distance(out, at), k * distance(p.anchor(a + 1), at), 1e-4f);
  }
  // Open ends: controls on the side of the path, not behind it.
  EXPECT_GT(dot(p.point(1) - p.anchor(0), p.anchor(1) - p.anchor(0)), 0.0f);
  EXPECT_GT(dot(p.point(p.numPoints() - 2) - p.anchor(3), p.anchor(2) - p.anchor(3)), 0.0f);
}

TEST(BezierPath, MovingAnAnchorInFreeModeDragsItsControls) {
  BezierPath p = squareLoop();
  p.setControlMode(BezierControlMode::Free);
  std::vector<Vec3> before = p.points();
  Vec3 delta{1, 2, 3};
  p.setAnchor(0, p.anchor(0) + delta);
  // Anchor 0 of a closed path: its in-control is the last point.
  for (int i : {0, 1, p.numPoints() - 1}) expectNear(p.point(i), before[static_cast<size_t>(i)] + delta, 1e-6f);
  for (int i = 2; i < p.numPoints() - 1; ++i) EXPECT_EQ(p.point(i), before[static_cast<size_t>(i)]) << i;
}

TEST(BezierPath, EditingAControlInAutomaticModeSticks) {
  BezierPath p = squareLoop();
  ASSERT_EQ(p.controlMode(), BezierControlMode::Automatic);
  p.setPoint(1, {5, 3, -2});
  EXPECT_EQ(p.controlMode(), BezierControlMode::Free);
  EXPECT_EQ(p.point(1), (Vec3{5, 3, -2}));
  p.setAnchor(2, p.anchor(2) + Vec3{0, 1, 0});
  EXPECT_EQ(p.point(1), (Vec3{5, 3, -2}));
}

TEST(BezierPath, OpeningAndClosingKeepsTheLayoutValid) {
  BezierPath p = straightLine();
  p.setClosed(true);
  EXPECT_EQ(p.numPoints(), 6);
  EXPECT_EQ(p.numSegments(), 2);
  p.setClosed(false);
  EXPECT_EQ(p.numPoints(), 4);
  EXPECT_EQ(p.numSegments(), 1);
  p.addAnchor({10, 0, 10});
  EXPECT_EQ(p.numAnchors(), 3);
  EXPECT_EQ(p.anchor(2), (Vec3{10, 0, 10}));
  p.setClosed(true);
  p.addAnchor({0, 0, 10});
  EXPECT_EQ(p.numPoints(), 12);
  EXPECT_EQ(p.anchor(3), (Vec3{0, 0, 10}));
  expectNear(p.evaluate(3, 1.0f), p.anchor(0), 1e-6f);
}

// ---------------------------------------------------------------- baking

TEST(VertexPath, StraightLineHasExactLengthAndPoints) {
  VertexPath v(straightLine());
  EXPECT_NEAR(v.length(), 10.0f, 1e-4f);
  EXPECT_FALSE(v.closed());
  // No turn anywhere: only the two anchors need a vertex.
  EXPECT_EQ(v.vertexCount(), 2);
  for (float d : {0.0f, 0.1f, 2.5f, 5.0f, 9.99f, 10.0f}) {
    expectNear(v.pointAtDistance(d, Mode::Stop), {d, 0, 0}, 1e-4f);
  }
}

TEST(VertexPath, CurvedPathRespectsAngleErrorAndSpacing) {
  BezierPath p = wavyLoop();
  VertexPathSettings s;
  s.maxAngleError = 1.0f;
  s.minVertexSpacing = 0.3f;
  VertexPath v(p, s);
  ASSERT_GT(v.vertexCount(), 10);
  float cosMax = std::cos(1.0f * kDegToRad);
  for (int i = 1; i < v.vertexCount(); ++i) {
    float spacing = v.cumulativeDistance(i) - v.cumulativeDistance(i - 1);
    EXPECT_GT(spacing, 0.0f) << i;
    // Short spans only where an anchor interrupts; long ones only where the road is nearly
    // straight.
    if (spacing > 0.6f) {
      EXPECT_GT(dot(v.tangent(i), v.tangent(i - 1)), cosMax - 2e-3f) << i;
    }
  }
  // Every curve point is close to the baked polyline.
  float worst = 0;
  for (int seg = 0; seg < p.numSegments(); ++seg)
    for (int k = 0; k <= 20; ++k) {
      Vec3 c = p.evaluate(seg, static_cast<float>(k) / 20.0f);
      worst = std::max(worst, distance(c, v.closestPointOnPath(c)));
    }
  EXPECT_LT(worst, 0.02f);
}

TEST(VertexPath, TransformMovesAndTurnsTheBakedPath) {
  VertexPathSettings s;
  s.offset = {5, 1, 0};
  s.rotation = Quat::axisAngle(Vec3::up(), 90.0f);  // +x turns to -z
  VertexPath v(straightLine(), s);
  EXPECT_NEAR(v.length(), 10.0f, 1e-4f);
  expectNear(v.pointAtDistance(0.0f, Mode::Stop), {5, 1, 0}, 1e-4f);
  expectNear(v.pointAtDistance(10.0f, Mode::Stop), {5, 1, -10}, 1e-4f);
  expectNear(forwardOf(v.rotationAtDistance(3.0f, Mode::Stop)), {0, 0, -1}, 1e-4f);
}

TEST(VertexPath, DegeneratePathsAnswerWithoutFaults) {
  VertexPath empty;
  EXPECT_EQ(empty.length(), 0.0f);
  expectNear(empty.pointAtDistance(3.0f), {}, 0.0f);
  EXPECT_EQ(empty.closestDistanceAlongPath({1, 2, 3}), 0.0f);

  VertexPath single(BezierPath::fromAnchors(std::vector<Vec3>{{1, 2, 3}}));
  EXPECT_EQ(single.vertexCount(), 1);
  EXPECT_EQ(single.length(), 0.0f);
  for (Mode m : {Mode::Loop, Mode::Reverse, Mode::Stop}) expectNear(single.pointAtDistance(7.0f, m), {1, 2, 3}, 0.0f);

  // Coincident anchors: zero length, finite answers.
  VertexPath point(BezierPath::fromAnchors(std::vector<Vec3>{{1, 0, 1}, {1, 0, 1}, {1, 0, 1}}));
  EXPECT_EQ(point.length(), 0.0f);
  Vec3 p = point.pointAtDistance(4.0f);
  Quat q = point.rotationAtDistance(4.0f);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(q.w));
  expectNear(p, {1, 0, 1}, 1e-6f);
}

// ---------------------------------------------------------------- end-of-path modes

struct ModeCase {
  Mode mode;
  float d;
  float expected;  // x on the 10-unit straight line
};

class EndOfPathModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(EndOfPathModes, MapDistanceOnTheLine) {
  VertexPath v(straightLine());
  const ModeCase& c = GetParam();
  EXPECT_NEAR(v.mapDistance(c.d, c.mode), c.expected, 1e-3f);
  expectNear(v.pointAtDistance(c.d, c.mode), {c.expected, 0, 0}, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Table, EndOfPathModes,
                         ::testing::Values(ModeCase{Mode::Loop, 3.0f, 3.0f}, ModeCase{Mode::Loop, 12.0f, 2.0f},
                                           ModeCase{Mode::Loop, 10.0f, 0.0f}, ModeCase{Mode::Loop, 53.5f, 3.5f},
                                           ModeCase{Mode::Loop, -3.0f, 7.0f}, ModeCase{Mode::Loop, -23.0f, 7.0f},
                                           ModeCase{Mode::Reverse, 3.0f, 3.0f}, ModeCase{Mode::Reverse, 10.0f, 10.0f},
                                           ModeCase{Mode::Reverse, 12.0f, 8.0f}, ModeCase{Mode::Reverse, 20.0f, 0.0f},
                                           ModeCase{Mode::Reverse, 23.0f, 3.0f}, ModeCase{Mode::Reverse, 38.0f, 2.0f},
                                           ModeCase{Mode::Reverse, -3.0f, 3.0f}, ModeCase{Mode::Stop, 4.0f, 4.0f},
                                           ModeCase{Mode::Stop, 12.0f, 10.0f}, ModeCase{Mode::Stop, 1e9f, 10.0f},
                                           ModeCase{Mode::Stop, -1.0f, 0.0f}));

TEST(EndOfPath, NonFiniteDistancesLandOnThePath) {
  for (Mode m : {Mode::Loop, Mode::Reverse, Mode::Stop}) {
    for (float d : {std::nanf(""), INFINITY, -INFINITY}) {
      float t = VertexPath::mapDistance(d, 10.0f, m);
      EXPECT_TRUE(t >= 0.0f && t <= 10.0f) << static_cast<int>(m) << " " << d;
    }
  }
}

// Loop on a closed road: after one length the follower is back where it began and keeps going.
TEST(EndOfPath, LoopOnAClosedPathIsSeamless) {
  VertexPath v(squareLoop());
  ASSERT_TRUE(v.closed());
  float L = v.length();
  // Longer than the square through its anchors, shorter than the circle around it with margin.
  EXPECT_GT(L, 80.0f);
  EXPECT_LT(L, 90.0f);
  expectNear(v.pointAtDistance(0.0f), {0, 0, 0}, 1e-5f);
  expectNear(v.pointAtDistance(L), {0, 0, 0}, 1e-5f);
  for (float d : {0.0f, 3.7f, 21.0f, L - 0.5f}) {
    for (int lap : {1, 2, 5, -1, -3}) {
      expectNear(v.pointAtDistance(d + static_cast<float>(lap) * L), v.pointAtDistance(d), 2e-3f);
    }
  }
  // Walk across the seam in small steps: no jump in position or facing.
  PathCursor cursor;
  Vec3 prev = v.pointAtDistance(L - 1.0f, Mode::Loop, cursor);
  Quat prevRot = v.rotationAtDistance(L - 1.0f, Mode::Loop, cursor);
  for (float d = L - 1.0f + 0.05f; d < L + 1.0f; d += 0.05f) {
    Vec3 p = v.pointAtDistance(d, Mode::Loop, cursor);
    Quat r = v.rotationAtDistance(d, Mode::Loop, cursor);
    EXPECT_LT(distance(p, prev), 0.06f) << d;
    EXPECT_LT(angleBetween(r, prevRot), 5.0f) << d;
    prev = p;
    prevRot = r;
  }
  // The seam vertex faces exactly like the first one.
  Quat atEnd = v.rotationAtDistance(L, Mode::Stop), atStart = v.rotationAtDistance(0.0f, Mode::Stop);
  expectNear(forwardOf(atEnd), forwardOf(atStart), 1e-5f);
  expectNear(upOf(atEnd), upOf(atStart), 1e-5f);
}

TEST(EndOfPath, ReversePingPongsAndStopRestsAtTheEnds) {
  VertexPath v(wavyLoop());
  float L = v.length();
  for (float x : {0.5f, 7.0f, 100.0f, L - 3.0f}) {
    expectNear(v.pointAtDistance(L + x, Mode::Reverse), v.pointAtDistance(L - x, Mode::Reverse), 2e-3f);
    expectNear(v.pointAtDistance(2 * L + x, Mode::Reverse), v.pointAtDistance(x, Mode::Reverse), 2e-3f);
    expectNear(v.pointAtDistance(-x, Mode::Reverse), v.pointAtDistance(x, Mode::Reverse), 2e-3f);
    expectNear(v.pointAtDistance(L + x, Mode::Stop), v.pointAtDistance(L, Mode::Stop), 0.0f);
    expectNear(v.pointAtDistance(-x, Mode::Stop), v.pointAtDistance(0.0f, Mode::Stop), 0.0f);
  }
}

// ---------------------------------------------------------------- orientation

struct HeadingCase {
  Vec3 to;  // a straight path from the origin to here
  Vec3 forward;
};

class Heading : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(Heading, RotationFacesAlongTheTangentWithUpKept) {
  const HeadingCase& c = GetParam();
  VertexPath v(BezierPath::fromAnchors(std::vector<Vec3>{{0, 0, 0}, c.to}));
  for (float d : {0.0f, v.length() * 0.5f, v.length()}) {
    Quat q = v.rotationAtDistance(d, Mode::Stop);
    expectNear(forwardOf(q), c.forward, 1e-4f, "forward");
    expectNear(v.directionAtDistance(d, Mode::Stop), c.forward, 1e-4f, "direction");
    Vec3 up = upOf(q);
    EXPECT_NEAR(dot(up, c.forward), 0.0f, 1e-4f);
    EXPECT_GT(up.y, 0.7f) << "up stays up";
    expectNear(v.upAtDistance(d, Mode::Stop), up, 1e-4f, "up");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Heading,
                         ::testing::Values(HeadingCase{{10, 0, 0}, {1, 0, 0}}, HeadingCase{{-10, 0, 0}, {-1, 0, 0}},
                                           HeadingCase{{0, 0, 10}, {0, 0, 1}}, HeadingCase{{0, 0, -10}, {0, 0, -1}},
                                           HeadingCase{{10, 10, 0}, {0.70710678f, 0.70710678f, 0}},
                                           HeadingCase{{0, -3, 4}, {0, -0.6f, 0.8f}}));

TEST(Orientation, FollowsTheTurnOfACurve) {
  // Around the square loop: the sides run +x, +z, -x, -z.
  VertexPath v(squareLoop());
  float quarter = v.length() / 4.0f;
  Vec3 expected[] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
  for (int i = 0; i < 4; ++i) {
    // The anchors are the corners; each side is centred half a quarter after its corner.
    Vec3 f = forwardOf(v.rotationAtDistance(quarter * (static_cast<float>(i) + 0.5f)));
    EXPECT_GT(dot(f, expected[i]), 0.95f) << i;
    EXPECT_NEAR(upOf(v.rotationAtDistance(quarter * static_cast<float>(i))).y, 1.0f, 1e-4f);
  }
  // Facing matches the direction of travel everywhere.
  for (float d = 0; d < v.length(); d += 0.37f) {
    Vec3 ahead = normalize(v.pointAtDistance(d + 0.05f) - v.pointAtDistance(d - 0.05f));
    EXPECT_GT(dot(forwardOf(v.rotationAtDistance(d)), ahead), 0.995f) << d;
  }
}

// ---------------------------------------------------------------- cursor and closest distance

// The per-frame lookups through a cursor must give what the searching ones give, whatever the
// cursor held before: small steps, laps, turnarounds, jumps back, a cursor from another path or
// from before a rebake. A second lookup at the same distance answers exactly the same.
TEST(PathCursor, AgreesWithTheSearchingLookups) {
  BezierPath shape = wavyLoop();
  VertexPath v(shape);
  VertexPath other(straightLine());
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> step(0.0f, 1.2f), jump(-900.0f, 900.0f);
  for (Mode m : {Mode::Loop, Mode::Reverse, Mode::Stop}) {
    PathCursor cursor;
    other.pointAtDistance(9.0f, Mode::Stop, cursor);
    float d = -30.0f;
    for (int frame = 0; frame < 6000; ++frame) {
      d += (frame % 397 == 0) ? jump(rng) : step(rng);
      if (frame == 3000) {  // an edit and a new bake: what the cursor remembers is stale
        shape.setAnchor(3, shape.anchor(3) + Vec3{0, 0, 5});
        v.bake(shape);
      }
      PathPose fast = v.poseAtDistance(d, m, cursor);
      PathPose slow = v.poseAtDistance(d, m);
      ASSERT_LT(distance(fast.position, slow.position), 1e-3f) << "mode " << static_cast<int>(m) << " d " << d;
      ASSERT_GT(std::fabs(dot(fast.rotation, slow.rotation)), 0.99999f) << "mode " << static_cast<int>(m) << " d " << d;
      ASSERT_EQ(v.pointAtDistance(d, m, cursor), fast.position) << "mode " << static_cast<int>(m) << " d " << d;
      ASSERT_EQ(v.rotationAtDistance(d, m, cursor), fast.rotation) << "mode " << static_cast<int>(m) << " d " << d;
    }
  }
}

// Fast followers on short spans cross several of them a frame: the cursor that skips them
// answers exactly what a cursor that visited each of them answers, in every mode, over laps
// and turnarounds, whatever the stride.
TEST(PathCursor, SkippingSpansLandsWhereVisitingEachLands) {
  // An S-bend of short spans (the bench road's shape, smaller).
  std::vector<Vec3> anchors;
  for (int i = 0; i <= 6; ++i) anchors.push_back({i % 2 ? 3.0f : -3.0f, 0, 8.0f * static_cast<float>(i)});
  VertexPath v(BezierPath::fromAnchors(anchors));
  ASSERT_GT(v.vertexCount(), 100);
  const float fine = 0.25f * v.length() / static_cast<float>(v.vertexCount());  // a quarter span
  for (Mode m : {Mode::Loop, Mode::Reverse, Mode::Stop}) {
    for (int stride : {2, 7, 13, 40, 200}) {  // a couple of spans a frame up to far more than one walk
      PathCursor visiting, skipping;
      for (int k = 0; k < 9000; ++k) {
        const float d = fine * static_cast<float>(k) - 3.0f;
        PathPose each = v.poseAtDistance(d, m, visiting);
        if (k % stride) continue;
        PathPose skip = v.poseAtDistance(d, m, skipping);
        ASSERT_EQ(skip.position, each.position) << "mode " << static_cast<int>(m) << " stride " << stride << " d " << d;
        ASSERT_EQ(skip.rotation, each.rotation) << "mode " << static_cast<int>(m) << " stride " << stride << " d " << d;
      }
    }
  }
}

// A follower mostly stays in its span or moves on into the next one, a step taken without a
// branch; faster ones cross a few spans. Frame after frame, whatever the stride, a follower's
// cursor must land where a lookup that searches afresh lands, bit for bit: along the path, over
// its last span into the next lap, through turnarounds and at rest at the end.
TEST(PathCursor, StepsIntoTheNextSpansLandWhereASearchLands) {
  std::vector<Vec3> anchors;
  for (int i = 0; i <= 4; ++i) anchors.push_back({i % 2 ? 3.0f : -3.0f, 0, 8.0f * static_cast<float>(i)});
  const VertexPath open(BezierPath::fromAnchors(anchors));
  const VertexPath loop(wavyLoop());
  struct Case {
    const char* name;
    const VertexPath& path;
    Mode mode;
    float spansAFrame;
  };
  const Case cases[] = {{"open loop", open, Mode::Loop, 0.3f},   {"open loop", open, Mode::Loop, 1.0f},
                        {"open loop", open, Mode::Loop, 1.7f},   {"open reverse", open, Mode::Reverse, 0.9f},
                        {"open stop", open, Mode::Stop, 0.6f},   {"closed loop", loop, Mode::Loop, 0.45f},
                        {"closed loop", loop, Mode::Loop, 3.2f}, {"closed reverse", loop, Mode::Reverse, 1.3f},
                        {"closed stop", loop, Mode::Stop, 1.0f}};
  for (const Case& c : cases) {
    const float spanLength = c.path.length() / static_cast<float>(c.path.vertexCount() - 1);
    const float stride = c.spansAFrame * spanLength;
    PathCursor cursor;
    const int frames = static_cast<int>(2.5f * c.path.length() / stride);
    for (int k = 0; k < frames; ++k) {
      const float d = stride * static_cast<float>(k) - 0.5f;
      PathCursor fresh;
      const PathPose followed = c.path.poseAtDistance(d, c.mode, cursor);
      const PathPose searched = c.path.poseAtDistance(d, c.mode, fresh);
      ASSERT_EQ(followed.position, searched.position) << c.name << " x" << c.spansAFrame << " d " << d;
      ASSERT_EQ(followed.rotation, searched.rotation) << c.name << " x" << c.spansAFrame << " d " << d;
    }
  }
}

// A pose comes from per-span records made at bake time (start and delta, both orientations and
// one minus their dot). It must be the pose the vertices give through lerp() and nlerp(), bit for
// bit: on gentle curves (the short route of nlerp) and at sharp corners (the exact route), on open
// and closed roads, in every mode, through a cursor and without one.
TEST(PathPose, SpanRecordsGiveWhatTheVerticesGiveBitForBit) {
  // Two straight legs meeting at a right angle: the controls sit on the anchors, so the corner
  // stays sharp and neighbouring orientations there are far apart.
  const std::vector<Vec3> corner{{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 10}, {10, 0, 10}};
  struct Case {
    const char* name;
    BezierPath shape;
  };
  const Case cases[] = {{"line", straightLine()},
                        {"square loop", squareLoop()},
                        {"wavy loop", wavyLoop()},
                        {"sharp corner", BezierPath::fromPoints(corner)}};
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    VertexPath v(c.shape);
    const float L = v.length();
    std::uniform_real_distribution<float> at(-1.5f * L, 2.5f * L), step(0.0f, 0.3f);
    bool sawSharpTurn = false;
    for (int i = 0; i + 1 < v.vertexCount(); ++i)
      sawSharpTurn |= std::fabs(dot(v.vertexRotation(i), v.vertexRotation(i + 1))) < 0.998f;
    EXPECT_EQ(sawSharpTurn, std::string(c.name) == "sharp corner") << c.name;
    for (Mode m : {Mode::Loop, Mode::Reverse, Mode::Stop}) {
      PathCursor cursor, pointCursor, rotationCursor;
      float d = at(rng);
      for (int k = 0; k < 4000; ++k) {
        d = (k % 500 == 0) ? at(rng) : d + step(rng);
        const PathPose searched = v.poseAtDistance(d, m);
        ASSERT_EQ(searched.position, v.pointAtDistance(d, m))
            << c.name << " mode " << static_cast<int>(m) << " d " << d;
        ASSERT_EQ(searched.rotation, v.rotationAtDistance(d, m))
            << c.name << " mode " << static_cast<int>(m) << " d " << d;
        const PathPose followed = v.poseAtDistance(d, m, cursor);
        ASSERT_EQ(followed.position, v.pointAtDistance(d, m, pointCursor)) << c.name << " d " << d;
        ASSERT_EQ(followed.rotation, v.rotationAtDistance(d, m, rotationCursor)) << c.name << " d " << d;
      }
    }
  }
}

// A lookup made for a loop over many followers reads the path's spans once and walks a few spans
// on inline before it leaves the rest to the path. On a road of long straight spans and tight
// bends, it must land in the span the path's own lookup lands in, on the same leg, whatever the
// stride: the pose bit for bit and the cursor field for field, through laps, turnarounds, rests
// at the end and steps back.
TEST(PathLookup, FarStepsLandWhereTheWalkLands) {
  std::vector<Vec3> anchors = {{0, 0, 0}, {0, 0, 40}, {1, 0, 41}, {1, 0, 42}, {0, 0, 43}, {-30, 0, 43}, {-30, 0, 0}};
  const VertexPath open(BezierPath::fromAnchors(anchors));
  const VertexPath ring(BezierPath::fromAnchors(anchors, true));
  const VertexPath wavy(wavyLoop());
  std::mt19937 rng(3);
  for (const VertexPath* path : {&open, &ring, &wavy}) {
    ASSERT_GT(path->vertexCount(), 40);
    const PathLookup lookup(*path);
    const float spanLength = path->length() / static_cast<float>(path->vertexCount() - 1);
    for (Mode m : {Mode::Loop, Mode::Reverse, Mode::Stop}) {
      for (float spansAFrame : {0.4f, 1.5f, 3.0f, 6.5f, 9.0f, 14.0f}) {
        std::uniform_real_distribution<float> jitter(0.5f * spansAFrame * spanLength, 1.5f * spansAFrame * spanLength);
        PathCursor fast, walked;
        float d = -1.0f;
        for (int k = 0; k < 3000; ++k) {
          d += k % 97 == 96 ? -3.0f * spanLength : jitter(rng);  // now and then a step back
          const PathPose a = lookup.pose(d, m, fast);
          const PathPose b = path->poseAtDistance(d, m, walked);
          const auto where = [&] {
            return "mode " + std::to_string(static_cast<int>(m)) + " x" + std::to_string(spansAFrame) + " d " +
                   std::to_string(d);
          };
          ASSERT_EQ(a.position, b.position) << where();
          ASSERT_EQ(a.rotation, b.rotation) << where();
          ASSERT_EQ(fast.span, walked.span) << where();
          ASSERT_EQ(fast.begin, walked.begin) << where();
          ASSERT_EQ(fast.end, walked.end) << where();
          ASSERT_EQ(fast.origin, walked.origin) << where();
          ASSERT_EQ(fast.step, walked.step) << where();
        }
      }
    }
  }
}

// A follower going back and forth on an open road, frame by frame, through both turnarounds.
TEST(PathCursor, ReverseFollowerTurnsAtBothEnds) {
  VertexPath v(BezierPath::fromAnchors(std::vector<Vec3>{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}));
  float L = v.length();
  PathCursor cursor;
  Vec3 prev = v.pointAtDistance(0.0f, Mode::Reverse, cursor);
  for (float d = 0.07f; d < 4.0f * L; d += 0.07f) {
    Vec3 p = v.pointAtDistance(d, Mode::Reverse, cursor);
    EXPECT_LT(distance(p, prev), 0.0701f) << d;
    expectNear(p, v.pointAtDistance(d, Mode::Reverse), 1e-3f);
    prev = p;
  }
}

TEST(ClosestDistance, KnownPointsOnALine) {
  VertexPath v(straightLine());
  EXPECT_NEAR(v.closestDistanceAlongPath({4, 3, 0}), 4.0f, 1e-4f);
  EXPECT_NEAR(v.closestDistanceAlongPath({7.5f, 0, -2}), 7.5f, 1e-4f);
  EXPECT_NEAR(v.closestDistanceAlongPath({15, 0, 0}), 10.0f, 1e-4f);
  EXPECT_NEAR(v.closestDistanceAlongPath({-5, 1, 1}), 0.0f, 1e-4f);
}

TEST(ClosestDistance, RoundTripsPointsOfACurvedLoop) {
  VertexPath v(wavyLoop());
  for (float d : {0.0f, 1.0f, 42.0f, 123.4f, v.length() * 0.5f, v.length() - 2.0f}) {
    Vec3 p = v.pointAtDistance(d);
    EXPECT_NEAR(v.closestDistanceAlongPath(p), d, 1e-2f) << d;
    // A little off the road, sideways: still the same distance along.
    Vec3 side = normalize(cross(Vec3::up(), v.directionAtDistance(d)));
    EXPECT_NEAR(v.closestDistanceAlongPath(p + side * 0.5f), d, 0.05f) << d;
  }
}

// ---------------------------------------------------------------- edit notification

TEST(PathChangeNotifier, EditsRunHandlersUntilRemoved) {
  BezierPath p = squareLoop();
  int calls = 0;
  auto id = p.changed().add([&] { ++calls; });
  EXPECT_NE(id, PathChangeNotifier::kNoHandler);
  p.setAnchor(1, {21, 0, 0});
  EXPECT_EQ(calls, 1);
  p.setPoint(2, {22, 0, 1});
  p.setClosed(false);
  p.addAnchor({3, 3, 3});
  p.setGlobalUp({0, 0, 1});
  EXPECT_EQ(calls, 5);
  EXPECT_TRUE(p.changed().remove(id));
  EXPECT_FALSE(p.changed().remove(id));
  p.setAnchor(1, {20, 0, 0});
  EXPECT_EQ(calls, 5);
}

TEST(PathChangeNotifier, HandlerSeesTheRebakedPath) {
  // The owner rebakes first; a follower's handler added later reads the new shape.
  BezierPath p = straightLine();
  VertexPath v(p);
  p.changed().add([&] { v.bake(p); });
  float seen = 0;
  p.changed().add([&] { seen = v.length(); });
  p.setAnchor(1, {20, 0, 0});
  EXPECT_NEAR(seen, 20.0f, 1e-3f);
}

TEST(PathChangeNotifier, HandlersMayChangeTheListWhileRunning) {
  PathChangeNotifier n;
  std::vector<int> order;
  PathChangeNotifier::HandlerId second = 0, self = 0;
  n.add([&] {
    order.push_back(1);
    n.remove(second);
    n.add([&] { order.push_back(9); });
  });
  second = n.add([&] { order.push_back(2); });
  self = n.add([&] {
    order.push_back(3);
    n.remove(self);
  });
  n.notify();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));  // 2 removed before its turn, 9 waits for the next pass
  order.clear();
  n.notify();
  EXPECT_EQ(order, (std::vector<int>{1, 9}));
  EXPECT_EQ(n.size(), 3u);  // first handler, and the two it added
}

// Removal in the orders teardowns and edits use: after each removal the
// others still run, in the order they were added, and a removed id is gone.
TEST(PathChangeNotifier, RemovalInAnyOrderKeepsTheOthersInOrder) {
  struct Case {
    const char* name;
    std::vector<int> removeOrder;  // indexes of the handlers added, removed one by one
  };
  const std::vector<Case> cases = {
      {"as added", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"newest first", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"every other, then the rest", {0, 2, 4, 6, 8, 1, 3, 5, 7, 9}},
      {"from the middle out", {5, 4, 6, 3, 7, 2, 8, 1, 9, 0}},
      {"some only", {3, 0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PathChangeNotifier n;
    std::vector<int> ran;
    std::vector<PathChangeNotifier::HandlerId> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(n.add([&ran, i] { ran.push_back(i); }));
    std::vector<int> present = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int k : c.removeOrder) {
      EXPECT_TRUE(n.remove(ids[static_cast<size_t>(k)]));
      EXPECT_FALSE(n.remove(ids[static_cast<size_t>(k)]));
      std::erase(present, k);
      ran.clear();
      n.notify();
      EXPECT_EQ(ran, present);
      EXPECT_EQ(n.size(), present.size());
    }
    // Handlers added after the removals run after the ones still there.
    n.add([&ran] { ran.push_back(10); });
    present.push_back(10);
    ran.clear();
    n.notify();
    EXPECT_EQ(ran, present);
  }
}

TEST(PathChangeNotifier, RemovalsDuringAPassThenAfterItLeaveTheRightHandlers) {
  // Removed during a pass (kept as gaps until it ends), then removed after it.
  PathChangeNotifier n;
  std::vector<int> ran;
  std::vector<PathChangeNotifier::HandlerId> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(n.add([&ran, i] { ran.push_back(i); }));
  n.add([&] {
    for (int k : {0, 1, 2, 4}) n.remove(ids[static_cast<size_t>(k)]);
  });
  n.notify();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));  // all ran before the last one removed them
  EXPECT_EQ(n.size(), 3u);
  EXPECT_TRUE(n.remove(ids[5]));
  EXPECT_FALSE(n.remove(ids[4]));
  ran.clear();
  n.notify();
  EXPECT_EQ(ran, (std::vector<int>{3}));
}

TEST(PathChangeNotifier, CopiesDoNotTakeTheHandlers) {
  BezierPath p = straightLine();
  int calls = 0;
  p.changed().add([&] { ++calls; });
  BezierPath copy = p;
  copy.setAnchor(0, {1, 0, 0});
  EXPECT_EQ(calls, 0);
  p = squareLoop();  // assigning a shape keeps the listeners
  p.notifyChanged();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(p.changed().size(), 1u);
  EXPECT_EQ(p.changed().add(nullptr), PathChangeNotifier::kNoHandler);
}

}  // namespace
}  // namespace haul
