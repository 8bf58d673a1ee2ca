// Path following: the look-ahead box keeps the truck's speed on its own road,
// and an edited road does not make its followers jump.
#include "core/path_follower.h"

#include "platform/path/road_path.h"
#include "support/game_fixture.h"

namespace haul::testing {
namespace {

class Following : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameComponents();
    engine.setActiveScene(std::make_unique<Scene>(engine, "roads", 1));
  }
  Scene& scene() { return *engine.activeScene(); }
  RoadPath& road(const std::string& name, std::vector<Vec3> anchors) {
    RoadPath& r = scene().createObject(name).addComponent<RoadPath>();
    r.setAnchors(std::move(anchors));
    return r;
  }
  template <class F>
  F& follower(const std::string& name, RoadPath& r, float speed) {
    F& f = scene().createObject(name).addComponent<F>();
    f.roadPath = &r;
    f.speed = speed;
    f.endOfPathInstruction = EndOfPathInstruction::Stop;
    return f;
  }
  void run(double seconds) {
    double end = engine.time() + seconds;
    while (engine.time() + 1e-9 < end) engine.frame(1.0f / 60);
  }
  Store store;
  Engine engine{EngineConfig{}, store};
};

TEST_F(Following, FollowBoxTakesTheLeadersSpeedEveryFrameOnItsOwnRoad) {
  RoadPath& main = road("main", {{0, 0, 0}, {0, 0, 400}});
  RoadPath& ahead = road("ahead", {{10, 0, 12}, {10, 0, 412}});
  PathFollower& truck = follower<PathFollower>("truck", main, 0);
  PathFollower2& look = follower<PathFollower2>("look", ahead, 5);
  FollowBox& box = look.object().addComponent<FollowBox>();
  box.pathFollower = &truck;

  struct Step {
    float leader;
    double seconds;
  };
  float expectedZ = 12;
  for (Step s : {Step{25, 1.0}, Step{0, 0.5}, Step{10, 2.0}}) {
    truck.speed = s.leader;
    run(s.seconds);
    expectedZ += s.leader * static_cast<float>(s.seconds);
    EXPECT_FLOAT_EQ(look.speed, s.leader);
    // The box's own road, at the leader's pace (the first frame of a change runs at the old speed).
    EXPECT_NEAR(look.node().position().z, expectedZ, 0.6f);
    EXPECT_NEAR(look.node().position().x, 10, 1e-4);
  }
}

TEST_F(Following, AnEditedRoadKeepsItsFollowersWhereTheyAre) {
  RoadPath& r = road("road", {{0, 0, 0}, {0, 0, 200}});
  PathFollower& f = follower<PathFollower>("car", r, 10);
  run(1.0);
  Vec3 before = f.node().position();
  ASSERT_NEAR(before.z, 10, 0.5f);

  // The road now begins 30 m further back: the same place is 30 m further along it.
  r.setAnchors({{0, 0, -30}, {0, 0, 200}});
  EXPECT_NEAR(f.distanceTravelled, before.z + 30, 0.05f);
  engine.frame(1.0f / 60);
  EXPECT_NEAR(f.node().position().z, before.z + 10.0f / 60, 0.05f) << "no jump back along the new road";
}

TEST_F(Following, AFollowerGivenItsRoadAfterItsFirstFrameIgnoresEdits) {
  RoadPath& r = road("road", {{0, 0, 0}, {0, 0, 200}});
  PathFollower& f = scene().createObject("late").addComponent<PathFollower>();
  f.speed = 10;
  engine.frame(1.0f / 60);
  f.roadPath = &r;
  run(1.0);
  float d = f.distanceTravelled;
  r.setAnchors({{0, 0, -30}, {0, 0, 200}});
  EXPECT_FLOAT_EQ(f.distanceTravelled, d);
}

}  // namespace
}  // namespace haul::testing
