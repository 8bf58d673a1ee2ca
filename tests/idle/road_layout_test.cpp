// The road plan of maps 1 and 2 as the player sees it through the portrait
// camera: every customer's walk, order point, station stand and goal crate
// lies on the screen between the shop bar and the top bar, on every road
// layout; and no two triggers on the car road share a stretch of it.
#include <algorithm>
#include <cmath>

#include "idle_fixture.h"
#include "platform/camera/camera_system.h"
#include "platform/object/scene.h"
#include "platform/path/road_path.h"
#include "platform/physics/box_shape.h"
#include "stations/collector_income.h"
#include "stations/customer_manager.h"
#include "stations/order_point.h"

namespace haul::testing {
namespace {

// The part of the 1080 x 1920 screen (reference pixels, origin bottom left)
// that neither the shop bar (up to 280) nor the top bar covers.
constexpr float kLeft = 0, kRight = 1080, kBottom = 290, kTop = 1720;

struct Seen {
  std::string what;
  Vec3 at;
};

bool onScreen(const CameraSystem& cams, Vec3 world, Vec3& screen) {
  screen = cams.worldToScreenPoint(world);
  return screen.z > 0 && screen.x >= kLeft && screen.x <= kRight && screen.y >= kBottom && screen.y <= kTop;
}

class RoadLayout : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(RoadLayout, CustomersTheirPointsAndTheStationsAreInView) {
  auto [map, roads] = GetParam();
  IdleMap m(map, {{"FirstTime", 1}, {"CurrentPath", roads}});
  m.runFor(0.5);  // the camera has its view
  std::vector<Seen> points;
  for (CustomerManager* cm : m.g.scene().findObjectsOfType<CustomerManager>()) {
    const VertexPath& walk = cm->Paths.at(0)->path();
    for (float d = 0; d <= walk.length(); d += 0.5f)
      points.push_back({cm->object().name() + " walk at " + std::to_string(d),
                        walk.poseAtDistance(d, EndOfPathInstruction::Stop).position});
  }
  for (OrderPoint* o : m.g.scene().findObjectsOfType<OrderPoint>())
    points.push_back({o->object().name(), o->node().position()});
  for (CollectorIncome* c : m.g.scene().findObjectsOfType<CollectorIncome>())
    points.push_back({c->object().name() + " stand", c->itemStandTransform->node().position()});
  for (const char* goal : {"dropPointGoal1", "dropPointGoal2", "dropPointGoal3"})
    points.push_back({goal, m.g.find(goal)->node().position()});
  ASSERT_GT(points.size(), 3u * 30u) << "three customers' walks, their points, three stations and three goals";
  for (const Seen& p : points) {
    Vec3 s;
    EXPECT_TRUE(onScreen(m.g.engine->cameras(), p.at, s))
        << p.what << " at (" << p.at.x << ", " << p.at.z << ") shows at (" << s.x << ", " << s.y << ")";
  }
}

// Each trigger on the car road covers its depth along the road around its
// place; on the stretch that every layout drives, these never overlap.
TEST_P(RoadLayout, TriggersOnTheCarRoadKeepApart) {
  auto [map, roads] = GetParam();
  IdleMap m(map, {{"FirstTime", 1}, {"CurrentPath", roads}, {"CurrentIncome", 6}});
  m.runFor(0.5);  // every money-gate group is on
  const VertexPath& road = m.g.get<RoadPath>("path" + std::to_string(roads))->path();
  struct Span {
    std::string name;
    float from, to;
  };
  std::vector<Span> spans;
  for (BoxShape* b : m.g.scene().findObjectsOfType<BoxShape>()) {
    SceneObject& o = b->object();
    if (!b->isTrigger || !o.activeInHierarchy()) continue;
    // Triggers across the car road: their centre lies on it.
    Vec3 c = o.node().position();
    float s = road.closestDistanceAlongPath(c);
    Vec3 onRoad = road.poseAtDistance(s, EndOfPathInstruction::Loop).position;
    if (std::hypot(onRoad.x - c.x, onRoad.z - c.z) > 0.3f) continue;
    float half = b->size.z / 2;
    spans.push_back({o.name(), s - half, s + half});
  }
  ASSERT_GE(spans.size(), 14u + 2u + 3u + 3u + 1u + 1u) << "gates, income points, stations, order points, drop, spawn";
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
  for (size_t i = 0; i < spans.size(); ++i) {
    const Span& a = spans[i];
    const Span& b = spans[(i + 1) % spans.size()];
    float bFrom = i + 1 < spans.size() ? b.from : b.from + road.length();
    EXPECT_LE(a.to, bFrom) << a.name << " [" << a.from << ", " << a.to << "] overlaps " << b.name << " [" << b.from
                           << ", " << b.to << "]";
  }
}

INSTANTIATE_TEST_SUITE_P(MapsAndLayouts, RoadLayout,
                         ::testing::Combine(::testing::Values(kMap1, kMap2), ::testing::Values(0, 1, 2)));

}  // namespace
}  // namespace haul::testing
