// Path following: the look-ahead box keeps the truck's speed on its own road,
// and an edited road does not make its followers jump.
#include "core/path_follower.h"

#include <functional>
#include <random>
#include <vector>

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
    f.setSpeed(speed);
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
    truck.setSpeed(s.leader);
    run(s.seconds);
    expectedZ += s.leader * static_cast<float>(s.seconds);
    EXPECT_FLOAT_EQ(look.speed(), s.leader);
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
  EXPECT_NEAR(f.distanceTravelled(), before.z + 30, 0.05f);
  engine.frame(1.0f / 60);
  EXPECT_NEAR(f.node().position().z, before.z + 10.0f / 60, 0.05f) << "no jump back along the new road";
}

TEST_F(Following, AFollowerGivenItsRoadAfterItsFirstFrameIgnoresEdits) {
  RoadPath& r = road("road", {{0, 0, 0}, {0, 0, 200}});
  PathFollower& f = scene().createObject("late").addComponent<PathFollower>();
  f.setSpeed(10);
  engine.frame(1.0f / 60);
  f.roadPath = &r;
  run(1.0);
  float d = f.distanceTravelled();
  r.setAnchors({{0, 0, -30}, {0, 0, 200}});
  EXPECT_FLOAT_EQ(f.distanceTravelled(), d);
}

// Past the end of its road a follower wraps, turns or rests by its end-of-path mode, while its
// distance travelled keeps growing.
TEST_F(Following, PastTheEndAFollowerWrapsTurnsOrRestsByItsMode) {
  RoadPath& r = road("road", {{0, 0, 0}, {0, 0, 100}});
  struct Case {
    EndOfPathInstruction mode;
    float z;  // where 120 units of travel leave it on a road of 100
  } cases[] = {
      {EndOfPathInstruction::Loop, 20}, {EndOfPathInstruction::Reverse, 80}, {EndOfPathInstruction::Stop, 100}};
  std::vector<PathFollower*> followers;
  for (const Case& c : cases) {
    followers.push_back(&follower<PathFollower>("car", r, 30));
    followers.back()->endOfPathInstruction = c.mode;
  }
  run(4.0);
  for (size_t i = 0; i < followers.size(); ++i) {
    SCOPED_TRACE(static_cast<int>(cases[i].mode));
    EXPECT_NEAR(followers[i]->distanceTravelled(), 120, 1e-3f);
    EXPECT_NEAR(followers[i]->node().position().z, cases[i].z, 1e-3f);
  }
}

// A game component that acts on the road's followers in the middle of a frame.
class RunEditor : public Component {
  HAUL_COMPONENT(RunEditor)
 public:
  std::function<void()> onUpdate;
  void update() override {
    if (onUpdate) onUpdate();
  }
};
HAUL_REGISTER_COMPONENT(RunEditor)
void RunEditor::describe(TypeBuilder<RunEditor>&) {}

// Followers updated together while a game, in the same frame, destroys some of them (object or
// component), switches one off, spawns a new one and changes speeds: a game component ahead of
// the followers in the frame changes this frame's step, one behind them the next frame's; the
// ones taken out stay where they were, and their neighbours keep going.
TEST_F(Following, AGameEditingTheRunMidFrameActsInFrameOrder) {
  RunEditor& before = scene().createObject("before").addComponent<RunEditor>();
  RoadPath& r = road("road", {{0, 0, 0}, {0, 0, 1000}});
  std::vector<PathFollower*> f;
  for (int i = 0; i < 10; ++i) {
    f.push_back(&follower<PathFollower>("car", r, 10));
    f.back()->endOfPathInstruction = EndOfPathInstruction::Loop;
  }
  RunEditor& after = scene().createObject("after").addComponent<RunEditor>();
  constexpr float kDt = 1.0f / 60;
  constexpr int kFrames = 30;
  for (int i = 0; i < kFrames; ++i) engine.frame(kDt);
  const float travelled = f[0]->distanceTravelled();
  ASSERT_NEAR(travelled, 10 * kDt * kFrames, 1e-3f);
  const Vec3 objectGoneAt = f[2]->node().position(), componentGoneAt = f[5]->node().position(),
             offAt = f[7]->node().position();

  PathFollower* spawned = nullptr;
  before.onUpdate = [&] {
    scene().destroy(f[2]->object());
    scene().destroy(*f[5]);
    f[7]->setEnabled(false);
    f[3]->setSpeed(40);
    spawned = &follower<PathFollower>("spawned", r, 20);
    before.onUpdate = nullptr;
  };
  // Behind the run in the same frame, before the end of the frame deletes what was destroyed.
  Vec3 objectGoneNow, componentGoneNow;
  after.onUpdate = [&] {
    f[4]->setSpeed(40);
    objectGoneNow = f[2]->node().position();
    componentGoneNow = f[5]->node().position();
    after.onUpdate = nullptr;
  };
  engine.frame(kDt);
  EXPECT_EQ(objectGoneNow, objectGoneAt) << "an object being destroyed is left alone";
  EXPECT_EQ(componentGoneNow, componentGoneAt) << "a follower being destroyed is left alone";
  EXPECT_EQ(f[7]->node().position(), offAt);
  EXPECT_FLOAT_EQ(f[7]->distanceTravelled(), travelled);
  EXPECT_NEAR(f[3]->distanceTravelled(), travelled + 40 * kDt, 1e-3f) << "written ahead of the run: this frame";
  EXPECT_NEAR(f[4]->distanceTravelled(), travelled + 10 * kDt, 1e-3f) << "written behind the run: next frame";
  for (int i : {0, 1, 6, 8, 9})
    EXPECT_NEAR(f[static_cast<size_t>(i)]->distanceTravelled(), travelled + 10 * kDt, 1e-3f) << i;

  engine.frame(kDt);  // the destroyed are gone; the spawned follower takes its first step
  ASSERT_NE(spawned, nullptr);
  EXPECT_NEAR(spawned->distanceTravelled(), 20 * kDt, 1e-4f);
  EXPECT_NEAR(spawned->node().position().z, 20 * kDt, 1e-4f);
  EXPECT_NEAR(f[3]->distanceTravelled(), travelled + 80 * kDt, 1e-3f);
  EXPECT_NEAR(f[4]->distanceTravelled(), travelled + 50 * kDt, 1e-3f);
  EXPECT_EQ(f[7]->node().position(), offAt);
  for (int i : {0, 1, 6, 8, 9}) {
    const PathFollower& n = *f[static_cast<size_t>(i)];
    EXPECT_NEAR(n.distanceTravelled(), travelled + 20 * kDt, 1e-3f) << i;
    EXPECT_NEAR(n.node().position().z, n.distanceTravelled(), 1e-3f) << i;
  }
}

// A follower taken out of the frame by what happens to it, its object or its parent, by a game
// component ahead of the run: it stops that very frame, its neighbours go on, and once brought
// back (where that can be) it goes on from where it stopped. Followers under a parent and at the
// root take different ways through the run; both are here.
TEST_F(Following, AFollowerTakenOutMidRunStopsThatFrameAndComesBackWhereItWas) {
  enum class Act { DestroyObject, DestroyComponent, DestroyParent, Disable, Deactivate, DeactivateParent };
  struct Case {
    const char* name;
    Act act;
    bool underParent;
    bool reversible;
  };
  const Case cases[] = {
      {"object destroyed", Act::DestroyObject, false, false},
      {"follower destroyed", Act::DestroyComponent, false, false},
      {"parent destroyed", Act::DestroyParent, true, false},
      {"switched off", Act::Disable, false, true},
      {"switched off under a parent", Act::Disable, true, true},
      {"object deactivated", Act::Deactivate, false, true},
      {"parent deactivated", Act::DeactivateParent, true, true},
  };
  constexpr float kDt = 1.0f / 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.setActiveScene(std::make_unique<Scene>(engine, "roads", 1));
    RunEditor& editor = scene().createObject("editor").addComponent<RunEditor>();
    RoadPath& r = road("road", {{0, 0, 0}, {0, 0, 1000}});
    SceneObject& parent = scene().createObject("parent");
    PathFollower& ahead = follower<PathFollower>("ahead", r, 10);
    PathFollower& taken = follower<PathFollower>("taken", r, 10);
    PathFollower& behind = follower<PathFollower>("behind", r, 10);
    if (c.underParent) taken.object().node().setParent(&parent.node());
    for (int i = 0; i < 10; ++i) engine.frame(kDt);
    const Vec3 at = taken.node().position();
    const float travelled = taken.distanceTravelled();
    ASSERT_NEAR(travelled, 100 * kDt, 1e-3f);

    Handle<PathFollower> kept = &taken;
    auto act = [&](bool out) {
      switch (c.act) {
        case Act::DestroyObject:
          scene().destroy(taken.object());
          break;
        case Act::DestroyComponent:
          scene().destroy(taken);
          break;
        case Act::DestroyParent:
          scene().destroy(parent);
          break;
        case Act::Disable:
          taken.setEnabled(!out);
          break;
        case Act::Deactivate:
          taken.object().setActive(!out);
          break;
        case Act::DeactivateParent:
          parent.setActive(!out);
          break;
      }
    };
    Vec3 seenAfterRun;
    editor.onUpdate = [&] {
      act(true);
      editor.onUpdate = nullptr;
    };
    RunEditor& late = scene().createObject("late").addComponent<RunEditor>();
    late.onUpdate = [&] {
      seenAfterRun = taken.node().position();
      late.onUpdate = nullptr;
    };
    engine.frame(kDt);
    EXPECT_EQ(seenAfterRun, at) << "left where it was in the frame it was taken out";
    EXPECT_NEAR(ahead.distanceTravelled(), travelled + 10 * kDt, 1e-4f);
    EXPECT_NEAR(behind.distanceTravelled(), travelled + 10 * kDt, 1e-4f);
    EXPECT_NEAR(behind.node().position().z, behind.distanceTravelled(), 1e-3f);
    if (!c.reversible) {
      engine.frame(kDt);
      EXPECT_EQ(kept.get(), nullptr) << "gone at the end of the frame";
      EXPECT_NEAR(behind.distanceTravelled(), travelled + 20 * kDt, 1e-4f);
      continue;
    }
    engine.frame(kDt);
    EXPECT_EQ(taken.node().position(), at);
    EXPECT_FLOAT_EQ(taken.distanceTravelled(), travelled);
    act(false);
    engine.frame(kDt);
    EXPECT_NEAR(taken.distanceTravelled(), travelled + 10 * kDt, 1e-4f) << "back, from where it stopped";
    EXPECT_NEAR(taken.node().position().z, taken.distanceTravelled(), 1e-3f);
  }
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
    alone.back()->setSpeed(c.speed);
    alone.back()->endOfPathInstruction = c.mode;
  }
  run(0.5);
  disabled.setEnabled(false);
  inactive.object().setActive(false);
  const Vec3 parkedAt = disabled.node().position(), sleptAt = inactive.node().position();
  run(20.0);  // laps and turnarounds
  for (size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(static_cast<uint64_t>(alone[i]->updates), engine.frameCount()) << i;
    EXPECT_EQ(together[i]->distanceTravelled(), alone[i]->distanceTravelled()) << i;
    EXPECT_EQ(together[i]->node().position(), alone[i]->node().position()) << i;
    EXPECT_EQ(together[i]->node().rotation(), alone[i]->node().rotation()) << i;
  }
  EXPECT_EQ(disabled.node().position(), parkedAt);
  EXPECT_EQ(inactive.node().position(), sleptAt);
  EXPECT_NEAR(disabled.distanceTravelled(), 5.0f, 0.2f);
}

// Many followers updated together on two roads, against twins updated one by one: random
// speeds (parked, slow, several spans a frame, many spans a frame), every end-of-path mode,
// uneven frame times, speed changes, distances and end-of-path modes set by a game, road swaps,
// edits of a road (which move every follower on it to its closest distance and bake the road
// anew) and followers switched off and on. Each pair must agree bit for bit after every frame.
TEST_F(Following, ManyFollowersUpdatedTogetherMatchTwinsUpdatedAloneBitForBit) {
  std::vector<Vec3> sBend;
  for (int i = 0; i <= 8; ++i) sBend.push_back({i % 2 ? 6.0f : -6.0f, 0, 25.0f * static_cast<float>(i)});
  RoadPath& bend = road("bend", sBend);
  RoadPath& ring = scene().createObject("ring").addComponent<RoadPath>();
  ring.closed = true;
  ring.setAnchors({{0, 0, 0}, {30, 0, 0}, {30, 1, 30}, {0, 0, 30}});
  RoadPath* roads[] = {&bend, &ring};

  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto randomSpeed = [&] {
    const float pick = unit(rng);
    if (pick < 0.1f) return 0.0f;
    if (pick < 0.2f) return 150.0f + 300.0f * unit(rng);  // more spans a frame than a short walk covers
    return 40.0f * unit(rng);
  };
  constexpr int kPairs = 48;
  std::vector<PathFollower*> together;
  std::vector<LoneFollower*> alone;
  for (int i = 0; i < kPairs; ++i) {  // one run: made one after another
    // Neighbours share a road in short stretches, so the run changes road now and then.
    together.push_back(&follower<PathFollower>("together", *roads[(i / 5) % 2], 0));
  }
  for (int i = 0; i < kPairs; ++i) {
    SceneObject& o = scene().createObject("alone");
    alone.push_back(&o.addComponent<LoneFollower>());
    alone.back()->roadPath = together[static_cast<size_t>(i)]->roadPath;
  }
  for (int i = 0; i < kPairs; ++i) {
    const auto mode = static_cast<EndOfPathInstruction>(i % 3);
    const float speed = randomSpeed(), start = 400.0f * unit(rng) - 100.0f;
    for (PathFollower* f : {static_cast<PathFollower*>(together[static_cast<size_t>(i)]),
                            static_cast<PathFollower*>(alone[static_cast<size_t>(i)])}) {
      f->endOfPathInstruction = mode;
      f->setSpeed(speed);
      f->setDistanceTravelled(start);
    }
  }
  auto both = [&](int i, auto&& change) {
    change(*together[static_cast<size_t>(i)]);
    change(*alone[static_cast<size_t>(i)]);
  };
  std::uniform_int_distribution<int> anyPair(0, kPairs - 1);
  for (int frame = 0; frame < 1500; ++frame) {
    engine.frame(1.0f / 120 + unit(rng) / 20);
    for (int i = 0; i < kPairs; ++i) {
      const PathFollower& a = *together[static_cast<size_t>(i)];
      const LoneFollower& b = *alone[static_cast<size_t>(i)];
      ASSERT_EQ(a.distanceTravelled(), b.distanceTravelled()) << "pair " << i << " frame " << frame;
      ASSERT_EQ(a.node().position(), b.node().position()) << "pair " << i << " frame " << frame;
      ASSERT_EQ(a.node().rotation(), b.node().rotation()) << "pair " << i << " frame " << frame;
    }
    if (frame % 7 == 0) {
      const float speed = randomSpeed();
      both(anyPair(rng), [&](PathFollower& f) { f.setSpeed(speed); });
    }
    if (frame % 53 == 0) {
      const int i = anyPair(rng);
      RoadPath* other = together[static_cast<size_t>(i)]->roadPath.get() == &bend ? &ring : &bend;
      both(i, [&](PathFollower& f) { f.roadPath = other; });
    }
    if (frame % 61 == 0) {
      const int i = anyPair(rng);
      const bool on = !together[static_cast<size_t>(i)]->enabled();
      both(i, [&](PathFollower& f) { f.setEnabled(on); });
    }
    if (frame % 17 == 0) {  // a game puts a follower elsewhere along its road, backwards too
      const float to = 400.0f * unit(rng) - 100.0f;
      both(anyPair(rng), [&](PathFollower& f) { f.setDistanceTravelled(to); });
    }
    if (frame % 29 == 0) {  // and changes what happens past the ends
      const auto mode = static_cast<EndOfPathInstruction>(frame % 3);
      both(anyPair(rng), [&](PathFollower& f) { f.endOfPathInstruction = mode; });
    }
    if (frame % 211 == 0) {  // the bend is edited: its followers stay where they are on the new bake
      sBend[4].x += unit(rng) - 0.5f;
      bend.setAnchors(sBend);
    }
  }
}

// A follower's node takes a new change stamp in a frame exactly when its pose changed: moving
// along, over a lap's end and on the way back it does every frame; parked or resting at the end
// it keeps its stamp, so nothing kept from its pose is worked out again. Checked for followers
// updated together, and by the pose each frame against a twin updated on its own.
TEST_F(Following, AFollowersStampRisesExactlyWhenItsPoseChanges) {
  RoadPath& r = road("road", {{0, 0, 0}, {4, 0, 10}, {0, 0, 20}});
  struct Case {
    const char* name;
    EndOfPathInstruction mode;
    float speed;
    float from;
  };
  const Case cases[] = {
      {"along", EndOfPathInstruction::Loop, 6, 0},
      {"over the lap's end", EndOfPathInstruction::Loop, 30, 15},
      {"back", EndOfPathInstruction::Reverse, 6, 30},
      {"parked", EndOfPathInstruction::Loop, 0, 7},
      {"resting at the end", EndOfPathInstruction::Stop, 6, 40},
  };
  std::vector<PathFollower*> together;
  std::vector<LoneFollower*> alone;
  for (const Case& c : cases) {
    together.push_back(&follower<PathFollower>(c.name, r, c.speed));
    together.back()->endOfPathInstruction = c.mode;
    together.back()->setDistanceTravelled(c.from);
  }
  for (const Case& c : cases) {
    SceneObject& o = scene().createObject(c.name);
    alone.push_back(&o.addComponent<LoneFollower>());
    alone.back()->roadPath = &r;
    alone.back()->setSpeed(c.speed);
    alone.back()->endOfPathInstruction = c.mode;
    alone.back()->setDistanceTravelled(c.from);
  }
  engine.frame(1.0f / 60);
  for (int frame = 0; frame < 40; ++frame) {
    std::vector<Vec3> was;
    std::vector<uint64_t> stamps;
    for (PathFollower* f : together) {
      was.push_back(f->node().position());
      stamps.push_back(f->node().changeStamp());
    }
    engine.frame(1.0f / 60);
    for (size_t i = 0; i < together.size(); ++i) {
      SCOPED_TRACE(cases[i].name);
      const Node& n = together[i]->node();
      EXPECT_EQ(n.position(), alone[i]->node().position()) << frame;
      EXPECT_EQ(n.rotation(), alone[i]->node().rotation()) << frame;
      const bool moves = cases[i].speed > 0 && cases[i].mode != EndOfPathInstruction::Stop;
      EXPECT_EQ(n.position() != was[i], moves) << frame;
      EXPECT_EQ(n.changeStamp() != stamps[i], moves) << frame;
    }
  }
}

}  // namespace
}  // namespace haul::testing
