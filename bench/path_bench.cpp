// Road path lookups: 1,000 followers on one ~500-unit closed road, one frame per iteration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/path/bezier_path.h"
#include "platform/path/vertex_path.h"

namespace {

using namespace haul;

constexpr int kFollowers = 1000;
constexpr float kDt = 1.0f / 60.0f;

// A closed road of about 500 units: a wavy ring with gentle hills.
BezierPath road() {
  // The 24 anchors stand 15 degrees apart. The radius swings between 70 and 86 in three waves per
  // lap and the height between -2 and 2: anchor 2, at 30 degrees, has radius 86 and height 1.73. A
  // plain circle of the mean radius, 78, would be about 490 units around.
  std::vector<Vec3> anchors;
  for (int i = 0; i < 24; ++i) {
    float a = 2.0f * kPi * static_cast<float>(i) / 24.0f;
    float r = 78.0f + 8.0f * std::sin(3.0f * a);
    anchors.push_back({r * std::cos(a), 2.0f * std::sin(2.0f * a), r * std::sin(a)});
  }
  // The last anchor is at 345 degrees; the closed flag joins it to the first, which therefore
  // isn't repeated.
  return BezierPath::fromAnchors(anchors, true);
}

// Each follower keeps its own cursor because the followers are spread over the road, and one's
// last place on it is no help in finding another's.
struct Follower {
  float distance;
  float speed;
  PathCursor cursor;
};

std::vector<Follower> spreadFollowers(const VertexPath& path) {
  // The fixed seed gives the same distances and speeds on every run for a path of the same length,
  // so timings can be compared.
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> at(0.0f, path.length()), speed(3.0f, 25.0f);
  std::vector<Follower> followers(kFollowers);
  for (Follower& f : followers) f = {at(rng), speed(rng), {}};
  return followers;
}

void reportPath(benchmark::State& state, const VertexPath& path) {
  state.counters["path_length"] = path.length();
  state.counters["vertices"] = path.vertexCount();
  // Time per follower lookup pair.
  state.counters["per_follower"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFollowers,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What a follower does every frame: advance, then one point and one rotation lookup.
void BM_FollowersFrame(benchmark::State& state) {
  // The benchmark arguments 0, 1 and 2 are cast straight to the enum, so they depend on its
  // numeric values.
  const auto mode = static_cast<EndOfPathInstruction>(state.range(0));
  VertexPathSettings settings;
  settings.minVertexSpacing = 0.2f;
  VertexPath path(road(), settings);
  std::vector<Follower> followers = spreadFollowers(path);
  std::vector<PathPose> poses(kFollowers);
  for (auto _ : state) {
    for (int i = 0; i < kFollowers; ++i) {
      Follower& f = followers[static_cast<size_t>(i)];
      // The distance is never wrapped here. It soon passes the path's length, and the mode given
      // to the lookup settles what that means. The fastest follower moves about 0.42 units a
      // frame.
      f.distance += f.speed * kDt;
      poses[static_cast<size_t>(i)].position = path.pointAtDistance(f.distance, mode, f.cursor);
      poses[static_cast<size_t>(i)].rotation = path.rotationAtDistance(f.distance, mode, f.cursor);
    }
    // The poses are never read, so these two calls make their writes observable and keep the
    // compiler from dropping the lookups.
    benchmark::DoNotOptimize(poses.data());
    benchmark::ClobberMemory();
  }
  reportPath(state, path);
}
BENCHMARK(BM_FollowersFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("mode")->Unit(benchmark::kMicrosecond);

// The same frame with the combined lookup (one span search for both answers).
void BM_FollowersFramePose(benchmark::State& state) {
  VertexPath path(road());
  std::vector<Follower> followers = spreadFollowers(path);
  std::vector<PathPose> poses(kFollowers);
  for (auto _ : state) {
    for (int i = 0; i < kFollowers; ++i) {
      Follower& f = followers[static_cast<size_t>(i)];
      f.distance += f.speed * kDt;
      poses[static_cast<size_t>(i)] = path.poseAtDistance(f.distance, EndOfPathInstruction::Loop, f.cursor);
    }
    benchmark::DoNotOptimize(poses.data());
    benchmark::ClobberMemory();
  }
  reportPath(state, path);
}
BENCHMARK(BM_FollowersFramePose)->Unit(benchmark::kMicrosecond);

// Without cursors: every lookup searches the whole path.
void BM_FollowersFrameNoCursor(benchmark::State& state) {
  VertexPath path(road());
  std::vector<Follower> followers = spreadFollowers(path);
  std::vector<PathPose> poses(kFollowers);
  for (auto _ : state) {
    for (int i = 0; i < kFollowers; ++i) {
      Follower& f = followers[static_cast<size_t>(i)];
      f.distance += f.speed * kDt;
      poses[static_cast<size_t>(i)].position = path.pointAtDistance(f.distance, EndOfPathInstruction::Loop);
      poses[static_cast<size_t>(i)].rotation = path.rotationAtDistance(f.distance, EndOfPathInstruction::Loop);
    }
    benchmark::DoNotOptimize(poses.data());
    benchmark::ClobberMemory();
  }
  reportPath(state, path);
}
BENCHMARK(BM_FollowersFrameNoCursor)->Unit(benchmark::kMicrosecond);

// Baking the road, as after an edit.
void BM_BakeRoad(benchmark::State& state) {
  // The shape is built once outside the loop, so only baking is timed, each time into the same
  // path object.
  BezierPath shape = road();
  VertexPath path;
  for (auto _ : state) {
    path.bake(shape);
    benchmark::DoNotOptimize(path.length());
  }
  state.counters["vertices"] = path.vertexCount();
}
BENCHMARK(BM_BakeRoad)->Unit(benchmark::kMicrosecond);

// What each follower does once after an edit.
void BM_ClosestDistance(benchmark::State& state) {
  VertexPath path(road());
  float d = 0.0f;
  for (auto _ : state) {
    // A step of 7.3 units moves the query on every iteration, about 68 steps to a lap, so the
    // result averages over many places instead of one.
    d += 7.3f;
    // The offset moves the point about 0.7 units sideways from the sampled one. This
    // pointAtDistance call is part of the measured time too.
    Vec3 p = path.pointAtDistance(d) + Vec3{0.5f, 0.0f, 0.5f};
    benchmark::DoNotOptimize(path.closestDistanceAlongPath(p));
  }
}
BENCHMARK(BM_ClosestDistance)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
