// Tweens: every kind reaches its end at its duration, eases, completion,
// complete/kill, safe mode, ordering, tweens made in completions, and the
// train's 1,200 tweens on one node.
#include <cmath>
#include <limits>

#include "../support/engine_fixture.h"
#include "platform/tween/tween_service.h"

namespace haul::coretest {
namespace {

constexpr float kDt = 1.0f / 60;

class TweenTest : public EngineTest {
 protected:
  TweenService& tw() { return engine->tweens(); }
  SceneObject& target(const std::string& name = "t") { return object(name); }
};

void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct KindCase {
  const char* name;
  float duration;
  float dt;
  int frames;  // duration / dt
};

class EveryKind : public TweenTest, public ::testing::WithParamInterface<KindCase> {};

// A parent moved and scaled tells world from local values apart. Linear, so
// that one frame before the end is clearly short of it.
TEST_P(EveryKind, ReachesItsEndValueAtItsDurationAndCompletesOnce) {
  const KindCase& c = GetParam();
  SceneObject& parent = object("parent");
  parent.node().setPosition({10, 0, 0});
  parent.node().setLocalScale({2, 2, 2});
  struct Run {
    SceneObject* o;
    std::function<Vec3(SceneObject&)> read;
    Vec3 end;
    int done = 0;
  };
  std::vector<Run> runs;
  auto add = [&](const char* name, Vec3 end, std::function<Vec3(SceneObject&)> read) -> Run& {
    SceneObject& o = object(name);
    o.node().setParent(&parent.node(), false);
    o.node().setLocalPosition({1, 1, 1});
    runs.push_back({&o, std::move(read), end});
    return runs.back();
  };
  auto world = [](SceneObject& o) { return o.node().position(); };
  auto local = [](SceneObject& o) { return o.node().localPosition(); };
  runs.reserve(8);
  add("jump", {4, 6, 8}, world);
  add("move", {4, 6, 8}, world);
  add("moveX", {-3, 2, 2}, world);  // y and z stay at the node's world (12, 2, 2)
  add("moveY", {12, -3, 2}, world);
  add("moveZ", {12, 2, -3}, world);
  add("local", {5, -5, 0.5f}, local);
  add("scale", {3, 0.5f, 2}, [](SceneObject& o) { return o.node().localScale(); });
  tw().jump(*runs[0].o, runs[0].end, 2.0f, 3, c.duration).setEase(Ease::Linear).onComplete([&] { ++runs[0].done; });
  tw().move(*runs[1].o, runs[1].end, c.duration).setEase(Ease::Linear).onComplete([&] { ++runs[1].done; });
  tw().moveAxis(*runs[2].o, 0, -3, c.duration).setEase(Ease::Linear).onComplete([&] { ++runs[2].done; });
  tw().moveAxis(*runs[3].o, 1, -3, c.duration).setEase(Ease::Linear).onComplete([&] { ++runs[3].done; });
  tw().moveAxis(*runs[4].o, 2, -3, c.duration).setEase(Ease::Linear).onComplete([&] { ++runs[4].done; });
  tw().localMove(*runs[5].o, runs[5].end, c.duration).setEase(Ease::Linear).onComplete([&] { ++runs[5].done; });
  tw().scale(*runs[6].o, runs[6].end, c.duration).setEase(Ease::Linear).onComplete([&] { ++runs[6].done; });

  frames(c.frames - 1, c.dt);
  for (auto& r : runs) {
    EXPECT_EQ(r.done, 0) << r.o->name() << " completed early";
    Vec3 v = r.read(*r.o);
    EXPECT_GT(std::fabs(v.x - r.end.x) + std::fabs(v.y - r.end.y) + std::fabs(v.z - r.end.z), 1e-4f)
        << r.o->name() << " already at its end one frame early";
  }
  frames(1, c.dt);
  for (auto& r : runs) {
    EXPECT_EQ(r.done, 1) << r.o->name();
    expectNear(r.read(*r.o), r.end);
  }
  frames(3, c.dt);
  for (auto& r : runs) EXPECT_EQ(r.done, 1) << r.o->name();
  EXPECT_EQ(tw().liveCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Durations, EveryKind,
                         ::testing::Values(KindCase{"Second60", 1.0f, kDt, 60}, KindCase{"Half60", 0.5f, kDt, 30},
                                           KindCase{"Hop60", 0.05f, kDt, 3}, KindCase{"Second50", 1.0f, 0.02f, 50},
                                           KindCase{"Twenty50", 20.0f, 0.02f, 1000},
                                           KindCase{"Twenty60", 20.0f, kDt, 1200}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  SceneObject& o = target();
  tw().move(o, {100, 0, 0}, 1.0f);
  frames(15);  // t = 0.25: 1 - 0.75² = 0.4375
  EXPECT_NEAR(o.node().position().x, 43.75f, 1e-2);
  frames(15);  // t = 0.5: 0.75
  EXPECT_NEAR(o.node().position().x, 75.0f, 1e-2);
}

struct EaseCase {
  Ease ease;
  float t;
  float value;
};

class EaseValues : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseValues, MatchPennersEquations) {
  EXPECT_NEAR(evaluateEase(GetParam().ease, GetParam().t), GetParam().value, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, EaseValues,
    ::testing::Values(EaseCase{Ease::OutBounce, 0.2f, 0.3025f}, EaseCase{Ease::OutBounce, 0.5f, 0.765625f},
                      EaseCase{Ease::OutBounce, 0.8f, 0.94f}, EaseCase{Ease::OutBounce, 0.95f, 0.98453125f},
                      EaseCase{Ease::OutBounce, 1.0f, 1.0f}, EaseCase{Ease::InBounce, 0.5f, 0.234375f},
                      EaseCase{Ease::OutQuad, 0.25f, 0.4375f}, EaseCase{Ease::InQuad, 0.25f, 0.0625f},
                      EaseCase{Ease::InOutQuad, 0.75f, 0.875f}, EaseCase{Ease::OutCubic, 0.5f, 0.875f},
                      EaseCase{Ease::InOutCubic, 0.25f, 0.0625f}, EaseCase{Ease::OutSine, 1.0f / 3, 0.5f},
                      EaseCase{Ease::Linear, 0.3f, 0.3f}));

TEST(EaseEnds, EveryEaseStartsAtZeroAndEndsAtOne) {
  for (int e = 0; e <= static_cast<int>(Ease::OutBack); ++e) {
    EXPECT_NEAR(evaluateEase(static_cast<Ease>(e), 0), 0, 1e-5) << e;
    EXPECT_NEAR(evaluateEase(static_cast<Ease>(e), 1), 1, 1e-5) << e;
  }
}

TEST_F(TweenTest, OutBounceThroughAScaleTween) {
  SceneObject& o = target();
  tw().scale(o, {1.5f, 1.5f, 1.5f}, 0.2f).setEase(Ease::OutBounce);
  frames(6);  // t = 0.5
  EXPECT_NEAR(o.node().localScale().x, 1 + 0.5f * 0.765625f, 1e-3);
}

TEST_F(TweenTest, SnappingRoundsToWholeNumbers) {
  SceneObject& o = target();
  tw().move(o, {10, 10, 0}, 1.0f, true);
  frames(7);  // unsnapped about 2.2
  EXPECT_EQ(o.node().position().x, std::round(o.node().position().x));
  EXPECT_EQ(o.node().position().x, 2);
}

TEST_F(TweenTest, CompleteFinishesAndKillDropsOnlyThatTargetsTweens) {
  SceneObject& a = target("a");
  SceneObject& b = target("b");
  int doneA = 0, doneB = 0;
  tw().move(a, {10, 0, 0}, 1.0f).onComplete([&] { ++doneA; });
  tw().scale(a, {2, 2, 2}, 1.0f).onComplete([&] { ++doneA; });
  TweenRef rb = tw().move(b, {0, 10, 0}, 1.0f).onComplete([&] { ++doneB; });
  frames(10);
  EXPECT_EQ(tw().countFor(a), 2);

  EXPECT_EQ(tw().complete(a), 2);
  EXPECT_EQ(doneA, 2);
  expectNear(a.node().position(), {10, 0, 0});
  expectNear(a.node().localScale(), {2, 2, 2});
  EXPECT_EQ(tw().complete(a), 0);
  EXPECT_EQ(doneA, 2);

  Vec3 where = b.node().position();
  EXPECT_EQ(tw().kill(b), 1);
  EXPECT_FALSE(rb.isActive());
  frames(60);
  EXPECT_EQ(doneB, 0);
  expectNear(b.node().position(), where);
  EXPECT_EQ(tw().liveCount(), 0u);
}

// Single-axis moves of a node at the root change that world coordinate only,
// snapped or not, each axis its own.
TEST_F(TweenTest, SingleAxisMovesOfARootNodeChangeOnlyTheirCoordinate) {
  struct AxisCase {
    int axis;
    bool snapping;
    Vec3 half;  // at half time, linear, from (1.25, 2.25, 3.25) towards 10.25
  };
  for (AxisCase c : {AxisCase{0, false, {5.75f, 2.25f, 3.25f}}, AxisCase{1, false, {1.25f, 6.25f, 3.25f}},
                     AxisCase{2, false, {1.25f, 2.25f, 6.75f}}, AxisCase{0, true, {6.0f, 2.25f, 3.25f}},
                     AxisCase{2, true, {1.25f, 2.25f, 7.0f}}}) {
    SceneObject& o = target();
    o.node().setPosition({1.25f, 2.25f, 3.25f});
    tw().moveAxis(o, c.axis, 10.25f, 1.0f, c.snapping).setEase(Ease::Linear);
    frames(30);
    expectNear(o.node().position(), c.half);
    frames(30);
    Vec3 end = c.half;
    (c.axis == 0 ? end.x : c.axis == 1 ? end.y : end.z) = 10.25f;
    if (c.snapping) (c.axis == 0 ? end.x : c.axis == 1 ? end.y : end.z) = 10.0f;
    expectNear(o.node().position(), end);
  }
}

// Every single-axis move the frame's walk works out with its coordinate and
// curve fixed (three axes, three eases), at the root and under a moved and
// turned parent, plus snapped ones beside them: each writes its own world
// coordinate on its own curve, on both halves, and leaves the others alone.
TEST_F(TweenTest, EachAxisAndEaseOfASingleAxisMoveWritesItsOwnCoordinateAndCurve) {
  struct Moving {
    SceneObject* o;
    int axis;
    Ease ease;
    bool snapping;
    Vec3 from;
  };
  SceneObject& parent = target("parent");
  parent.node().setLocalPosition({5, -3, 2});
  parent.node().setLocalRotation(Quat::euler(0, 40, 0));
  std::vector<Moving> moving;
  for (bool underParent : {false, true})
    for (bool snapping : {false, true})
      for (Ease e : {Ease::Linear, Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic})
        for (int axis = 0; axis < 3; ++axis) {
          SceneObject& o = target();
          if (underParent) o.node().setParent(&parent.node(), false);
          o.node().setPosition({1.25f, 2.25f, 3.25f});
          tw().moveAxis(o, axis, 40.0f, 1.0f, snapping).setEase(e);
          moving.push_back({&o, axis, e, snapping, o.node().position()});
        }
  for (int frame = 1; frame <= 50; ++frame) {
    frames(1);
    const float t = static_cast<float>(frame) * kDt;
    for (const Moving& m : moving) {
      Vec3 want = m.from;
      float& c = m.axis == 0 ? want.x : m.axis == 1 ? want.y : want.z;
      c = c + (40.0f - c) * evaluateEase(m.ease, t);
      if (m.snapping) c = std::round(c);
      const Vec3 at = m.o->node().position();
      EXPECT_NEAR(at.x, want.x, 1e-3f) << "axis " << m.axis << " ease " << static_cast<int>(m.ease) << " t=" << t;
      EXPECT_NEAR(at.y, want.y, 1e-3f) << "axis " << m.axis << " ease " << static_cast<int>(m.ease) << " t=" << t;
      EXPECT_NEAR(at.z, want.z, 1e-3f) << "axis " << m.axis << " ease " << static_cast<int>(m.ease) << " t=" << t;
    }
  }
}

// Kill, complete and count by target keep track of a target's tweens however
// they came and went: made in completions, ended, killed, interleaved with
// other targets' tweens in the creation order.
TEST_F(TweenTest, KillCompleteAndCountSeeEveryTweenOfTheirTarget) {
  SceneObject& a = target("a");
  SceneObject& b = target("b");
  SceneObject& none = target("none");
  int bounces = 0;
  tw().move(a, {1, 0, 0}, 0.1f).onComplete([&] {
    ++bounces;
    tw().move(a, {0, 0, 0}, 5.0f);  // made in a completion, in the slot just freed
  });
  tw().move(b, {0, 1, 0}, 5.0f);
  tw().scale(a, {2, 2, 2}, 5.0f);
  tw().move(b, {0, 2, 0}, 5.0f);
  tw().localMove(a, {0, 0, 3}, 5.0f);
  EXPECT_EQ(tw().kill(none), 0);
  EXPECT_EQ(tw().complete(none), 0);
  EXPECT_EQ(tw().countFor(a), 3);
  frames(12);  // the first one ended and made another
  EXPECT_EQ(bounces, 1);
  EXPECT_EQ(tw().countFor(a), 3);
  EXPECT_EQ(tw().countFor(b), 2);

  EXPECT_EQ(tw().kill(a), 3);
  EXPECT_EQ(tw().countFor(a), 0);
  EXPECT_EQ(tw().kill(a), 0);
  EXPECT_EQ(tw().countFor(b), 2);
  tw().scale(a, {3, 3, 3}, 1.0f);
  EXPECT_EQ(tw().countFor(a), 1);
  EXPECT_EQ(tw().complete(a), 1);
  expectNear(a.node().localScale(), {3, 3, 3});
  EXPECT_EQ(tw().countFor(a), 0);
  EXPECT_EQ(tw().complete(b), 2);
  EXPECT_EQ(tw().liveCount(), 0u);

  // Many targets, each with a few tweens spread through the creation order,
  // killed from inside a completion and from outside, in a shuffled order.
  std::vector<SceneObject*> many;
  for (int i = 0; i < 40; ++i) many.push_back(&target("m" + std::to_string(i)));
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 40; ++i)
      if (i % 3 >= round) tw().move(*many[static_cast<size_t>(i)], {1, 1, 1}, 10.0f);
  int killedInside = -1;
  tw().move(none, {1, 0, 0}, 0.05f).onComplete([&] { killedInside = tw().kill(*many[5]); });
  frames(4);
  EXPECT_EQ(killedInside, 3);  // 5 % 3 == 2: one in each round
  for (int k = 0; k < 40; ++k) {
    const int i = (k * 17) % 40;
    const int expected = i == 5 ? 0 : i % 3 + 1;
    EXPECT_EQ(tw().countFor(*many[static_cast<size_t>(i)]), expected) << i;
    EXPECT_EQ(tw().kill(*many[static_cast<size_t>(i)]), expected) << i;
  }
  EXPECT_EQ(tw().liveCount(), 0u);
}

// Slots of ended tweens are reused while others run, end and are killed:
// each tween still advances once a frame, so it ends exactly its length of
// frames after it was made (from a completion or between frames).
TEST_F(TweenTest, EveryTweenAdvancesOncePerFrameWhileTweensComeAndGo) {
  constexpr int kCars = 60;
  struct Car {
    SceneObject* o = nullptr;
    int frames = 0;  // length of each of its tweens
    int dueAt = 0;   // the frame its current tween must end in
    int ends = 0;
    int wrong = 0;  // ends in another frame
  };
  std::vector<Car> cars(kCars);
  int frame = 0;
  std::function<void(int)> start = [&](int k) {
    Car& c = cars[static_cast<size_t>(k)];
    c.dueAt = frame + c.frames;
    const float goal = c.o->node().position().x > 5 ? 0.0f : 10.0f;
    tw().moveAxis(*c.o, 0, goal, static_cast<float>(c.frames) * kDt).setEase(Ease::Linear).onComplete([&, k] {
      Car& me = cars[static_cast<size_t>(k)];
      ++me.ends;
      if (frame != me.dueAt) ++me.wrong;
      start(k);
    });
  };
  for (int k = 0; k < kCars; ++k) {
    cars[static_cast<size_t>(k)].o = &target("car" + std::to_string(k));
    cars[static_cast<size_t>(k)].frames = 3 + k % 11;
    start(k);
  }
  for (int f = 0; f < 400; ++f) {
    ++frame;
    engine->frame(kDt);
    if (frame % 7 == 0) {  // between frames: one ended early by a kill, and made again
      const int k = (frame * 13) % kCars;
      EXPECT_EQ(tw().kill(*cars[static_cast<size_t>(k)].o), 1) << frame;
      start(k);
    }
  }
  for (int k = 0; k < kCars; ++k) {
    const Car& c = cars[static_cast<size_t>(k)];
    EXPECT_EQ(c.wrong, 0) << "car " << k;
    EXPECT_GE(c.ends, 400 / c.frames - 8) << "car " << k;
  }
  EXPECT_EQ(tw().liveCount(), static_cast<size_t>(kCars));
}

TEST_F(TweenTest, CompleteLeavesTweensMadeByACompletionAlone) {
  SceneObject& a = target("a");
  TweenRef again;
  tw().move(a, {1, 0, 0}, 1.0f).onComplete([&] {
    tw().kill(a);                           // drops the second tween
    again = tw().move(a, {5, 0, 0}, 1.0f);  // a new one may take a freed slot
  });
  tw().scale(a, {2, 2, 2}, 1.0f);
  EXPECT_EQ(tw().complete(a), 1);
  EXPECT_TRUE(again.isActive());
  EXPECT_EQ(tw().countFor(a), 1);
  expectNear(a.node().localScale(), {1, 1, 1});
}

TEST_F(TweenTest, SafeModeDropsTweensOfDestroyedTargetsWithoutCompletion) {
  for (bool verbose : {false, true}) {
    tw().setup({true, true, verbose});
    logLines.clear();
    SceneObject& o = target();
    int done = 0;
    tw().move(o, {10, 0, 0}, 0.1f).onComplete([&] { ++done; });
    frames(1);
    scene().destroy(o);
    frames(10);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(tw().liveCount(), 0u);
    EXPECT_EQ(logLines.size(), verbose ? 1u : 0u) << "verbose " << verbose;
  }
}

TEST_F(TweenTest, WithoutSafeModeADroppedTweenIsAWarning) {
  tw().setup({false, false, false});
  SceneObject& o = target();
  int done = 0;
  tw().move(o, {10, 0, 0}, 0.1f).onComplete([&] { ++done; });
  scene().destroy(o);
  frames(10);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(tw().liveCount(), 0u);
  EXPECT_EQ(logLines.size(), 1u);
}

TEST_F(TweenTest, NewestOfSeveralOnOnePropertyWins) {
  SceneObject& o = target();
  tw().move(o, {10, 0, 0}, 1.0f);
  frames(1);
  tw().move(o, {-10, 0, 0}, 0.5f).setEase(Ease::Linear);
  Vec3 start = o.node().position();
  frames(15);  // the newer tween is half way
  EXPECT_NEAR(o.node().position().x, start.x + (-10 - start.x) * 0.5f, 1e-3);
  frames(15);
  EXPECT_NEAR(o.node().position().x, -10, 1e-4);
  frames(30);  // the older one is left and ends where it was going
  EXPECT_NEAR(o.node().position().x, 10, 1e-4);
}

TEST_F(TweenTest, MadeBeforeTheTweenStepAdvancesThisFrameMadeInACompletionNextFrame) {
  SceneObject& o = target();
  TraceProbe& p = probe("maker");
  std::vector<float> seen;
  p.onUpdateHook = [&](TraceProbe& self) {
    if (self.engine().frameCount() != 2) return;
    tw().moveAxis(o, 1, 60, 1.0f).setEase(Ease::Linear);
  };
  p.onLateHook = [&](TraceProbe&) { seen.push_back(o.node().position().x); };
  tw().moveAxis(o, 0, 1, 2 * kDt).setEase(Ease::Linear).onComplete([&] {
    tw().moveAxis(o, 0, 4, 3 * kDt).setEase(Ease::Linear);
  });
  frames(5);
  // x: 0.5, then 1 (the first completes and makes the next, which does not
  // move in that frame), then 2, 3, 4.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_NEAR(seen[0], 0.5f, 1e-4);
  EXPECT_NEAR(seen[1], 1.0f, 1e-4);
  EXPECT_NEAR(seen[2], 2.0f, 1e-4);
  EXPECT_NEAR(seen[3], 3.0f, 1e-4);
  EXPECT_NEAR(seen[4], 4.0f, 1e-4);
  // The y tween made in frame 2's update advanced in frame 2: 4 frames by now.
  EXPECT_NEAR(o.node().position().y, 4.0f, 1e-3);
}

TEST_F(TweenTest, RecordsAreReusedAndCapacityGrowsOnDemand) {
  tw().setCapacity(100, 100);
  const size_t cap = tw().capacity();
  ASSERT_GE(cap, 100u);
  SceneObject& o = target();
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 20; ++i) tw().scale(o, {2, 2, 2}, 2 * kDt);
    frames(2);
  }
  EXPECT_EQ(tw().liveCount(), 0u);
  EXPECT_EQ(tw().capacity(), cap);
  for (int i = 0; i < 500; ++i) tw().scale(o, {2, 2, 2}, 1.0f);
  EXPECT_EQ(tw().liveCount(), 500u);
  EXPECT_GE(tw().capacity(), 500u);
}

// The train: a new 20 s single-axis tween from the current x towards the
// goal every frame; about 1,200 live at once on one node.
TEST_F(TweenTest, TwelveHundredLiveOnOneNode) {
  SceneObject& train = target("train");
  tw().setup({true, true, true});
  tw().setCapacity(5000, 5000);
  const float goal = 200;
  float last = 0;
  size_t most = 0;
  for (int f = 0; f < 1500; ++f) {
    tw().moveAxis(train, 0, goal, 20.0f);
    most = std::max(most, tw().liveCount());
    frames(1);
    float x = train.node().position().x;
    EXPECT_GE(x, last);
    EXPECT_LE(x, goal);
    last = x;
  }
  // Each lives exactly 1,200 frames: 1,200 before a frame's advance, the
  // oldest completes in it.
  EXPECT_EQ(most, 1200u);
  EXPECT_EQ(tw().countFor(train), 1199);
  EXPECT_GT(last, 150);
  EXPECT_TRUE(logLines.empty());
  EXPECT_EQ(tw().kill(train), 1199);
  EXPECT_EQ(tw().liveCount(), 0u);
}

// World moves of a child follow its parent's changes between two tween
// steps: moved, turned, scaled or swapped for another by a setter, the
// child still lands on the tween's world value each frame.
TEST_F(TweenTest, WorldMovesOfAChildFollowItsParentsChangesBetweenSteps) {
  struct ParentChange {
    const char* name;
    void (*change)(SceneObject& parent, SceneObject& other, SceneObject& child, int frame);
  };
  const ParentChange changes[] = {
      {"moved",
       [](SceneObject& p, SceneObject&, SceneObject&, int f) {
         p.node().setLocalPosition({static_cast<float>(f), 1, -2});
       }},
      {"turned", [](SceneObject& p, SceneObject&, SceneObject&,
                    int f) { p.node().setLocalRotation(Quat::euler(0, 10.0f * static_cast<float>(f), 5)); }},
      {"scaled", [](SceneObject& p, SceneObject&, SceneObject&,
                    int f) { p.node().setLocalScale(Vec3::one() * (1.0f + 0.1f * static_cast<float>(f))); }},
      {"grandparent moved",
       [](SceneObject& p, SceneObject& o, SceneObject&, int f) {
         if (f == 1) p.node().setParent(&o.node(), false);
         o.node().setLocalPosition({0, static_cast<float>(f), 0});
       }},
      {"re-parented", [](SceneObject& p, SceneObject& o, SceneObject& c,
                         int f) { c.node().setParent(f % 2 ? &o.node() : &p.node(), true); }},
  };
  for (const ParentChange& pc : changes) {
    SceneObject& parent = target("parent");
    SceneObject& other = target("other");
    parent.node().setLocalPosition({3, 0, 0});
    parent.node().setLocalRotation(Quat::euler(0, 30, 0));
    other.node().setLocalPosition({-5, 2, 7});
    other.node().setLocalScale({2, 2, 2});
    SceneObject& moved = target("moved");
    SceneObject& slid = target("slid");
    for (SceneObject* c : {&moved, &slid}) {
      c->node().setParent(&parent.node(), false);
      c->node().setLocalPosition({1, 1, 1});
    }
    const Vec3 from = moved.node().position();
    const Vec3 to{-4, 6, 9};
    tw().move(moved, to, 0.5f).setEase(Ease::Linear);
    const float slidFrom = slid.node().position().z;
    tw().moveAxis(slid, 2, -8, 0.5f).setEase(Ease::Linear);
    for (int f = 1; f <= 30; ++f) {
      pc.change(parent, other, moved, f);
      pc.change(parent, other, slid, f);
      frames(1);
      const float t = static_cast<float>(f) / 30;
      expectNear(moved.node().position(), lerp(from, to, t), 2e-3f);
      EXPECT_NEAR(slid.node().position().z, slidFrom + (-8 - slidFrom) * t, 2e-3f) << pc.name << " frame " << f;
    }
    scene().destroy(parent);
    scene().destroy(other);
    frames(1);
  }
}

// Several single-axis moves of one node follow each other in the creation
// order: of each axis the newest wins, and a completion between them sees
// the node as the moves before it (and its own end) left it.
TEST_F(TweenTest, RunsOfSingleAxisMovesOnOneNodeKeepTheirOrder) {
  SceneObject& o = target("o");
  SceneObject& p = target("p");
  Vec3 seen{-1, -1, -1};
  tw().moveAxis(o, 0, 100, 1.0f).setEase(Ease::Linear);  // overtaken by the later x moves
  tw().moveAxis(o, 0, 10, 3 * kDt).setEase(Ease::Linear).onComplete([&] { seen = o.node().position(); });
  tw().moveAxis(o, 1, 30, 1.0f).setEase(Ease::Linear);  // the only y move
  tw().moveAxis(o, 0, 60, 1.0f).setEase(Ease::Linear);
  tw().moveAxis(o, 0, -60, 2.0f).setEase(Ease::Linear);  // the newest x move
  // p: a long move, then a short one that ends last in its frame.
  tw().moveAxis(p, 2, 100, 1.0f).setEase(Ease::Linear);
  tw().moveAxis(p, 2, 10, 3 * kDt).setEase(Ease::Linear);
  frames(2);
  // x: the newest, 2 frames of 120 towards -60; y: 2 frames of 60 towards 30.
  expectNear(o.node().position(), {-1, 1, 0});
  expectNear(p.node().position(), {0, 0, 20.0f / 3});
  frames(1);
  // The short move completed after the first x move wrote (and before the
  // later ones): it saw its own end, and y as the y move left it a frame ago.
  expectNear(seen, {10, 1, 0});
  expectNear(o.node().position(), {-1.5f, 1.5f, 0});
  expectNear(p.node().position(), {0, 0, 10});
  frames(1);  // the long one alone
  expectNear(p.node().position(), {0, 0, 100.0f * 4 / 60});
}

// A tween whose target is destroyed while the frame's tweens run (its scene
// replaced from a completion action) is dropped, not applied to the memory
// its node had, nor to an object made since.
TEST_F(TweenTest, TargetsGoneInTheMiddleOfTheStepAreDropped) {
  SceneObject& first = target("first");
  SceneObject& doomed = target("doomed");
  int doomedDone = 0;
  std::vector<SceneObject*> fresh;
  tw().move(first, {1, 0, 0}, kDt).onComplete([&] {
    newScene("next");
    // Objects made now likely take the memory of the ones just destroyed.
    for (int i = 0; i < 3; ++i) fresh.push_back(&scene().createObject("fresh"));
  });
  tw().moveAxis(doomed, 0, 50, 10 * kDt).onComplete([&] { ++doomedDone; });
  tw().scale(doomed, {3, 3, 3}, 10 * kDt);
  frames(1);
  ASSERT_EQ(fresh.size(), 3u);
  frames(20);
  EXPECT_EQ(doomedDone, 0);
  EXPECT_EQ(tw().liveCount(), 0u);
  for (SceneObject* f : fresh) {
    expectNear(f->node().position(), {0, 0, 0});
    expectNear(f->node().localScale(), {1, 1, 1});
  }
  // Destroyed between frames, with a new object in its place.
  SceneObject& gone = target("gone");
  tw().moveAxis(gone, 1, 9, 1.0f);
  tw().moveAxis(gone, 2, 9, 1.0f);
  frames(1);
  scene().destroy(gone);
  frames(1);
  SceneObject& after = target("after");
  frames(5);
  EXPECT_EQ(tw().liveCount(), 0u);
  expectNear(after.node().position(), {0, 0, 0});
}

// A tween that does not change its node's value leaves the node's change
// stamp alone (kept world matrices stay valid); one that does raises it.
TEST_F(TweenTest, OnlyChangedValuesRaiseTheNodesStamp) {
  struct StampCase {
    const char* name;
    std::function<void(TweenService&, SceneObject&)> start;
    bool changes;
  };
  const StampCase cases[] = {
      {"x to where it is", [](TweenService& s, SceneObject& o) { s.moveAxis(o, 0, 2, 1.0f); }, false},
      {"x away", [](TweenService& s, SceneObject& o) { s.moveAxis(o, 0, 5, 1.0f); }, true},
      {"move to where it is",
       [](TweenService& s, SceneObject& o) {
         s.move(o, {2, 3, 4}, 1.0f);
       },
       false},
      {"local move away",
       [](TweenService& s, SceneObject& o) {
         s.localMove(o, {2, 3, 5}, 1.0f);
       },
       true},
      {"scale as it is",
       [](TweenService& s, SceneObject& o) {
         s.scale(o, {1, 1, 1}, 1.0f);
       },
       false},
      {"scale up",
       [](TweenService& s, SceneObject& o) {
         s.scale(o, {2, 1, 1}, 1.0f);
       },
       true},
      {"snapped within a whole number", [](TweenService& s, SceneObject& o) { s.moveAxis(o, 1, 3.2f, 1.0f, true); },
       false},
  };
  for (const StampCase& c : cases) {
    SceneObject& o = target(c.name);
    o.node().setPosition({2, 3, 4});
    c.start(tw(), o);
    frames(1);
    const uint64_t before = o.node().changeStamp();
    frames(1);
    EXPECT_EQ(o.node().changeStamp() != before, c.changes) << c.name;
    tw().kill(o);
  }
}

// The frame's walk works out the common eases itself: each tween must still
// write its curve's value, on both halves of the in-out curves and with
// tweens at every stage side by side (a value picked from the wrong half
// is far off).
TEST_F(TweenTest, EveryEaseWritesItsCurveThroughTheFramesWalk) {
  const Ease eases[] = {Ease::Linear,    Ease::OutQuad,    Ease::InOutQuad, Ease::InQuad,
                        Ease::OutBounce, Ease::InOutCubic, Ease::InOutSine, Ease::OutBack};
  struct Running {
    SceneObject* o;
    SceneObject* local;
    Ease ease;
    int startFrame;
  };
  std::vector<Running> running;
  for (int stagger = 0; stagger < 3; ++stagger) {
    for (Ease e : eases) {
      SceneObject& o = target();
      SceneObject& local = target();
      tw().moveAxis(o, 0, 100, 1.0f).setEase(e);
      tw().localMove(local, {0, 0, -50}, 1.0f).setEase(e);  // the other kinds' way
      running.push_back({&o, &local, e, stagger * 15});
    }
    frames(15);
  }
  for (int f = 0; f < 18; ++f) {
    frames(1);
    for (const Running& r : running) {
      const int elapsed = 46 + f - r.startFrame;
      if (elapsed >= 60) continue;
      const float t = static_cast<float>(elapsed) * kDt;
      const float e = evaluateEase(r.ease, t);
      EXPECT_NEAR(r.o->node().position().x, 100 * e, 1e-3f) << static_cast<int>(r.ease) << " t=" << t;
      EXPECT_NEAR(r.local->node().position().z, -50 * e, 1e-3f) << static_cast<int>(r.ease) << " t=" << t;
    }
  }
}

// Of a run of single-axis moves on one node only the newest writes: the
// node's stamp rises once a frame, also while a tween that ended in the run
// still leaves its (empty) place between the others.
TEST_F(TweenTest, ARunOnOneNodeWritesOnceAFrameAcrossEndedPlaces) {
  SceneObject& train = target("train");
  SceneObject& other = target("other");
  for (int i = 0; i < 12; ++i) {
    const float duration = i == 4 ? kDt : 2.0f;  // the fifth ends in the first frame
    tw().moveAxis(train, 0, 10.0f * static_cast<float>(i + 1), duration).setEase(Ease::Linear);
  }
  tw().moveAxis(other, 0, 5, 2.0f).setEase(Ease::Linear);
  frames(1);
  ASSERT_EQ(tw().countFor(train), 11);
  for (int f = 2; f <= 4; ++f) {
    const uint64_t before = Node::lastChangeStamp();
    frames(1);
    // One write for the train (the newest: towards 120), one for the other.
    EXPECT_EQ(Node::lastChangeStamp() - before, 2u) << "frame " << f;
    EXPECT_NEAR(train.node().position().x, 120.0f * static_cast<float>(f) * kDt / 2.0f, 1e-3f);
    EXPECT_NEAR(other.node().position().x, 5.0f * static_cast<float>(f) * kDt / 2.0f, 1e-4f);
  }
}

// A tween completes from the summed frame times' reaching a hair below its
// duration, decided in double precision: a frame that ends short of that by
// less than a float's rounding moves it near its end but leaves it running.
class ExactEnd : public TweenTest, public ::testing::WithParamInterface<float> {};

TEST_P(ExactEnd, CompletesAtItsExactEndTimeNotAFloatNearIt) {
  const float duration = GetParam();
  SceneObject& o = target();
  int done = 0;
  tw().moveAxis(o, 0, 100, duration).setEase(Ease::Linear).onComplete([&] { ++done; });
  // The largest frame time short of the end (a fresh tween clock: the
  // elapsed time is the frame time itself).
  const double end = static_cast<double>(duration) - (1e-7 + 1e-6 * static_cast<double>(duration));
  float shortOfEnd = static_cast<float>(end);
  if (static_cast<double>(shortOfEnd) >= end)
    shortOfEnd = std::nextafter(shortOfEnd, -std::numeric_limits<float>::infinity());
  tw().update(shortOfEnd);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(tw().countFor(o), 1);
  EXPECT_GT(o.node().position().x, 99.99f);
  EXPECT_LT(o.node().position().x, 100.0f);
  tw().update(static_cast<float>(end - static_cast<double>(shortOfEnd)) * 2);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(o.node().position().x, 100.0f);
}

INSTANTIATE_TEST_SUITE_P(Durations, ExactEnd, ::testing::Values(1.0f, 0.05f, 0.5f, 20.0f, 1.0f / 3));

// The very shortest tweens: a frame of no time leaves them at their start
// (or ends them, for none at all); a frame just past their end ends them,
// also where that lies in the last thousandth of the duration.
TEST_F(TweenTest, TheShortestTweensEndOnTime) {
  struct ShortCase {
    float duration;
    bool endsWithNoTime;
    float step;  // as a share of the duration: just past its end
  };
  for (ShortCase c : {ShortCase{0, true, 1}, ShortCase{1e-6f, false, 1}, ShortCase{5e-5f, false, 0.9979995f},
                      ShortCase{1e-4f, false, 0.9989995f}, ShortCase{2e-4f, false, 0.9994999f}}) {
    SceneObject& o = target();
    int done = 0;
    tw().moveAxis(o, 0, 100, c.duration).setEase(Ease::Linear).onComplete([&] { ++done; });
    tw().update(0);
    EXPECT_EQ(done, c.endsWithNoTime ? 1 : 0) << c.duration;
    EXPECT_EQ(o.node().position().x, c.endsWithNoTime ? 100.0f : 0.0f) << c.duration;
    tw().update(c.duration * c.step);
    EXPECT_EQ(done, 1) << c.duration;
    EXPECT_EQ(o.node().position().x, 100.0f) << c.duration;
  }
}

}  // namespace
}  // namespace haul::coretest
