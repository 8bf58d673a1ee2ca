// Road paths in a scene: a road baked again with the shape of one baked before
// (a level loaded a second time) gets that bake, and a road that differs in
// anything its bake depends on gets its own.
#include "platform/path/road_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/register_platform.h"
#include "platform/store/store.h"

namespace haul {
namespace {

struct RoadShape {
  std::vector<Vec3> anchors;
  bool closed = false;
  float spacing = 0.2f;
  Vec3 up = Vec3::up();
};

// The bake of `shape` made directly, as the road's own bake would be.
VertexPath bakeOf(const RoadShape& shape) {
  BezierPath b = BezierPath::fromAnchors(shape.anchors, shape.closed);
  b.setGlobalUp(shape.up);
  VertexPathSettings s;
  s.minVertexSpacing = shape.spacing;
  return VertexPath(b, s);
}

// Equal vertex for vertex, bit for bit.
::testing::AssertionResult sameBake(const VertexPath& a, const VertexPath& b) {
  if (a.vertexCount() != b.vertexCount())
    return ::testing::AssertionFailure() << a.vertexCount() << " vertices against " << b.vertexCount();
  for (int i = 0; i < a.vertexCount(); ++i) {
    const Vec3 pa = a.vertex(i), pb = b.vertex(i);
    const Quat ra = a.vertexRotation(i), rb = b.vertexRotation(i);
    const float da = a.cumulativeDistance(i), db = b.cumulativeDistance(i);
    if (std::memcmp(&pa, &pb, sizeof pa) != 0 || std::memcmp(&ra, &rb, sizeof ra) != 0 ||
        std::memcmp(&da, &db, sizeof da) != 0)
      return ::testing::AssertionFailure() << "vertex " << i << " differs";
  }
  return ::testing::AssertionSuccess();
}

class RoadBakes : public ::testing::Test {
 protected:
  void SetUp() override {
    registerPlatformComponents();
    scene = std::make_unique<Scene>(engine, "roads", 1);
  }
  RoadPath& road(const RoadShape& shape) {
    SceneObject& o = scene->createObject("road" + std::to_string(++made));
    RoadPath& r = o.addComponent<RoadPath>();
    r.closed = shape.closed;
    r.spacing = shape.spacing;
    r.bezier().setGlobalUp(shape.up);
    r.setAnchors(shape.anchors);
    return r;
  }
  Store store;
  Engine engine{EngineConfig{}, store};
  std::unique_ptr<Scene> scene;
  int made = 0;
};

TEST_F(RoadBakes, EachShapeGetsItsOwnBakeAndARepeatGetsTheSameOne) {
  const RoadShape base{{{0, 0, 0}, {4, 0, 30}, {-3, 0, 60}, {0, 0, 90}}};
  RoadShape nudged = base;  // the smallest move of one anchor
  nudged.anchors[2].x = std::nextafter(nudged.anchors[2].x, 0.0f);
  RoadShape closed = base;
  closed.closed = true;
  RoadShape sparser = base;
  sparser.spacing = 1.5f;
  RoadShape tilted = base;
  tilted.up = normalize(Vec3{0.3f, 1, 0});
  RoadShape longer = base;
  longer.anchors.push_back({5, 0, 120});
  struct Case {
    const char* name;
    RoadShape shape;
  };
  const std::vector<Case> cases = {{"one anchor nudged", nudged},
                                   {"closed", closed},
                                   {"sparser", sparser},
                                   {"another up", tilted},
                                   {"one more anchor", longer}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VertexPath& first = road(base).path();
    ASSERT_TRUE(sameBake(first, bakeOf(base)));
    const VertexPath& other = road(c.shape).path();
    EXPECT_TRUE(sameBake(other, bakeOf(c.shape)));
    EXPECT_FALSE(sameBake(other, first));
    // Back to the first shape, on a road of its own and on the edited one.
    EXPECT_TRUE(sameBake(road(base).path(), bakeOf(base)));
  }
}

TEST_F(RoadBakes, AnEditedRoadTellsItsHandlersAndFollowsItsNewShape) {
  const RoadShape a{{{0, 0, 0}, {0, 0, 50}}};
  const RoadShape b{{{0, 0, 0}, {10, 0, 25}, {0, 0, 50}}};
  RoadPath& r = road(a);
  int told = 0;
  r.changed().add([&] { ++told; });
  r.setAnchors(b.anchors);
  EXPECT_TRUE(sameBake(r.path(), bakeOf(b)));
  r.setAnchors(a.anchors);  // a shape baked before
  EXPECT_TRUE(sameBake(r.path(), bakeOf(a)));
  EXPECT_EQ(told, 2);
}

}  // namespace
}  // namespace haul
