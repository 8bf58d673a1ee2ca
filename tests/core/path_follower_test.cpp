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

// A follower of a type of its own: the update pass calls it alone, as any
// component, and it counts its calls.
class LoneFollower : public PathFollower {
 public:
  int updates = 0;
  void update() override {
    ++updates;
    PathFollower::update();
  }
};

// Followers made one after another are updated together; each still moves
// exactly as one updated on its own, and those that are off stay put.
TEST_F(Following, FollowersUpdatedTogetherMoveAsOneUpdatedAlone) {
  std::vector<Vec3> anchors;
  for (int i = 0; i <= 4; ++i) anchors.push_back({i % 2 ? 6.0f : -6.0f, 0, 25.0f * static_cast<float>(i)});
  RoadPath& r = road("road", anchors);
  struct Case {
    EndOfPathInstruction mode;
    float speed;
  };
  const Case cases[] = {{EndOfPathInstruction::Loop, 25},
                        {EndOfPathInstruction::Reverse, 19},
                        {EndOfPathInstruction::Stop, 7},
                        {EndOfPathInstruction::Loop, 0}};
  std::vector<PathFollower*> together;
  std::vector<LoneFollower*> alone;
  for (const Case& c : cases) {
    together.push_back(&follower<PathFollower>("together", r, c.speed));
    together.back()->endOfPathInstruction = c.mode;
  }
  PathFollower& disabled = follower<PathFollower>("disabled", r, 10);
  PathFollower& inactive = follower<PathFollower>("inactive", r, 10);
  for (const Case& c : cases) {
    SceneObject& o = scene().createObject("alone");
    alone.push_back(&o.addComponent<LoneFollower>());
    alone.back()->roadPath = &r;
    alone.back()->speed = c.speed;
    alone.back()->endOfPathInstruction = c.mode;
  }
  run(0.5);
  disabled.setEnabled(false);
  inactive.object().setActive(false);
  const Vec3 parkedAt = disabled.node().position(), sleptAt = inactive.node().position();
  run(20.0);  // laps and turnarounds
  for (size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(static_cast<uint64_t>(alone[i]->updates), engine.frameCount()) << i;
    EXPECT_EQ(together[i]->distanceTravelled, alone[i]->distanceTravelled) << i;
    EXPECT_EQ(together[i]->node().position(), alone[i]->node().position()) << i;
    EXPECT_EQ(together[i]->node().rotation(), alone[i]->node().rotation()) << i;
  }
  EXPECT_EQ(disabled.node().position(), parkedAt);
  EXPECT_EQ(inactive.node().position(), sleptAt);
  EXPECT_NEAR(disabled.distanceTravelled, 5.0f, 0.2f);
}

}  // namespace
}  // namespace haul::testing
