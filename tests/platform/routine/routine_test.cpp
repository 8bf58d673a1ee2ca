// Timed routines: start at once, waits of game time, next frame and end of
// frame, owners that go away, and many pending routines.
#include "platform/routine/routine.h"

#include "../support/engine_fixture.h"

namespace haul::coretest {
namespace {

// Marks its destruction, to see when a routine's frame is released.
struct Guard {
  std::string name;
  ~Guard() { mark(name + ".released"); }
};

class RoutineProbe : public Component {
  HAUL_COMPONENT(RoutineProbe)
 public:
  std::function<void(RoutineProbe&)> onUpdateHook;
  void update() override {
    if (onUpdateHook) onUpdateHook(*this);
  }
  void at(const std::string& tag) { mark(tag + "@" + std::to_string(engine().frameCount())); }

  Routine waitSeconds(float seconds, std::string tag) {
    at(tag + ".begin");
    co_await WaitSeconds{seconds};
    at(tag + ".end");
  }
  Routine nextFrames(int n, std::string tag) {
    for (int i = 0; i < n; ++i) {
      co_await NextFrame{};
      at(tag);
    }
  }
  Routine endOfFrame(std::string tag) {
    co_await EndOfFrame{};
    at(tag);
  }
  Routine guarded(std::string tag, int kind) {
    Guard g{tag};
    if (kind == 0) co_await WaitSeconds{0.1f};
    if (kind == 1) co_await NextFrame{};
    if (kind == 2) co_await EndOfFrame{};
    at(tag + ".resumed");
  }
  // Waits zero seconds again and again; stops after `cap` rounds.
  Routine zeroLoop(int cap) {
    for (int i = 0; i < cap; ++i) {
      at("zero");
      co_await WaitSeconds{0};
    }
  }
  Routine chain(std::string tag) {
    at(tag + ".a");
    co_await WaitSeconds{0.05f};
    at(tag + ".b");
    co_await NextFrame{};
    at(tag + ".c");
    co_await EndOfFrame{};
    at(tag + ".d");
  }
  Routine destroysOwner() {
    at("self.begin");
    scene().destroy(object());
    at("self.afterDestroy");  // runs: destruction is deferred
    co_await NextFrame{};
    at("self.never");
  }
  // Keeps where its frame lies while it waits.
  Routine frameAddress(const void** at) {
    int local = 0;
    *at = &local;
    co_await WaitSeconds{0.05f};
    ++local;
  }
  Routine nested(std::string tag) {
    at(tag + ".outer");
    startRoutine(waitSeconds(0.0f, tag + ".inner"));
    at(tag + ".outerAfterInner");
    co_return;
  }
};

HAUL_REGISTER_COMPONENT(RoutineProbe)
void RoutineProbe::describe(TypeBuilder<RoutineProbe>&) {}

class RoutineTest : public EngineTest {
 protected:
  RoutineProbe& owner(const std::string& name = "owner") { return object(name).addComponent<RoutineProbe>(); }
  // Frame number at which `entry@N` was marked, or -1.
  static int frameOf(const std::string& entry) {
    for (auto& e : trace())
      if (e.rfind(entry + "@", 0) == 0) return std::stoi(e.substr(entry.size() + 1));
    return -1;
  }
};

TEST_F(RoutineTest, RunsAtOnceUpToItsFirstWait) {
  RoutineProbe& r = owner();
  r.startRoutine(r.chain("c"));
  EXPECT_EQ(trace(), (std::vector<std::string>{"c.a@0"}));
  EXPECT_EQ(engine->routines().pendingCount(), 1u);
}

struct WaitCase {
  const char* name;
  float dt;
  float seconds;
  int frames;  // frames after the starting one until it resumes
};

class WaitExactly : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitExactly, ResumesAtTheFirstFrameWhoseClockReachesTheEnd) {
  const WaitCase& c = GetParam();
  const int startFrame = 7;
  RoutineProbe& r = owner();
  r.onUpdateHook = [&](RoutineProbe& self) {
    if (self.engine().frameCount() == static_cast<uint64_t>(startFrame))
      self.startRoutine(self.waitSeconds(c.seconds, "w"));
  };
  frames(startFrame + c.frames + 3, c.dt);
  EXPECT_EQ(frameOf("w.begin"), startFrame);
  EXPECT_EQ(frameOf("w.end"), startFrame + c.frames) << c.seconds << " s at dt " << c.dt;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitExactly,
    ::testing::Values(WaitCase{"Half60", 1.0f / 60, 0.5f, 30}, WaitCase{"One60", 1.0f / 60, 1.0f, 60},
                      WaitCase{"Twenty60", 1.0f / 60, 20.0f, 1200}, WaitCase{"One50", 0.02f, 1.0f, 50},
                      WaitCase{"Twenty50", 0.02f, 20.0f, 1000}, WaitCase{"Tenths", 0.1f, 0.3f, 3},
                      WaitCase{"Between30", 1.0f / 30, 0.05f, 2}, WaitCase{"Between50", 0.02f, 0.03f, 2},
                      WaitCase{"LongFrame", 0.25f, 0.1f, 1},
                      // Zero seconds from an update: this frame's routine pass.
                      WaitCase{"Zero", 1.0f / 60, 0.0f, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RoutineTest, NextFrameResumesInTheFollowingFramesRoutinePass) {
  RoutineProbe& r = owner();
  TraceProbe& p = object("ticker").addComponent<TraceProbe>();
  p.label = "tick";
  r.onUpdateHook = [&](RoutineProbe& self) {
    if (self.engine().frameCount() == 2) self.startRoutine(self.nextFrames(3, "n"));
  };
  // Frames' updates are marked too, to see where in the frame each resume falls.
  p.onUpdateHook = [](TraceProbe& self) { mark("tick@" + std::to_string(self.engine().frameCount())); };
  frames(6);
  std::vector<std::string> seen;
  for (auto& e : trace())
    if (e.rfind("n@", 0) == 0 || e.rfind("tick@", 0) == 0) seen.push_back(e);
  EXPECT_EQ(seen, (std::vector<std::string>{"tick@1", "tick@2", "tick@3", "n@3", "tick@4", "n@4", "tick@5", "n@5",
                                            "tick@6"}));
}

TEST_F(RoutineTest, NextFrameAfterATimedWaitStillWaitsAFrame) {
  RoutineProbe& r = owner();
  r.startRoutine(r.chain("c"));
  frames(6, 0.02f);
  // a at start (frame 0), b when 0.05 s have passed (frame 3), c one frame later,
  // d at the end of that same frame.
  EXPECT_EQ(frameOf("c.b"), 3);
  EXPECT_EQ(frameOf("c.c"), 4);
  EXPECT_EQ(frameOf("c.d"), 4);
}

TEST_F(RoutineTest, EndOfFrameResumesAfterLateUpdatesOfTheSameFrame) {
  RoutineProbe& r = owner();
  TraceProbe& p = probe("late");
  frames(1);
  p.onLateHook = [](TraceProbe& self) { mark("late@" + std::to_string(self.engine().frameCount())); };
  r.onUpdateHook = [&](RoutineProbe& self) {
    if (self.engine().frameCount() == 2) self.startRoutine(self.endOfFrame("eof"));
  };
  frames(2);
  std::vector<std::string> seen;
  for (auto& e : trace())
    if (e.rfind("eof@", 0) == 0 || e.rfind("late@", 0) == 0) seen.push_back(e);
  EXPECT_EQ(seen, (std::vector<std::string>{"late@2", "eof@2", "late@3"}));
}

TEST_F(RoutineTest, ZeroSecondWaitsInALoopResumeOncePerFrame) {
  RoutineProbe& r = owner();
  r.startRoutine(r.zeroLoop(1000));
  frames(3);
  EXPECT_EQ(traceOf("zero@").size(), 4u);  // at start, then once in each frame
}

TEST_F(RoutineTest, ARoutineMayStartAnotherThatRunsAtOnce) {
  RoutineProbe& r = owner();
  r.startRoutine(r.nested("x"));
  EXPECT_EQ(trace(), (std::vector<std::string>{"x.outer@0", "x.inner.begin@0", "x.outerAfterInner@0"}));
  frames(1);
  EXPECT_EQ(frameOf("x.inner.end"), 1);
}

struct OwnerGoneCase {
  const char* name;
  int kind;  // 0 timed, 1 next frame, 2 end of frame
  // How the owner goes: 0 its object destroyed, 1 the component destroyed,
  // 2 the scene replaced, 3 the scene dropped with none after it
  int how;
};

class OwnerGone : public RoutineTest, public ::testing::WithParamInterface<OwnerGoneCase> {};

TEST_P(OwnerGone, NeverResumesAndReleasesItsFrame) {
  const OwnerGoneCase& c = GetParam();
  RoutineProbe& r = owner();
  r.startRoutine(r.guarded("g", c.kind));
  if (c.how == 0) scene().destroy(r.object());
  if (c.how == 1) scene().destroy(r);
  if (c.how == 2) newScene("next", 1);
  if (c.how == 3) engine->setActiveScene(nullptr);
  frames(30);
  EXPECT_EQ(frameOf("g.resumed"), -1);
  EXPECT_EQ(traceOf("g.released").size(), 1u);
  EXPECT_EQ(engine->routines().pendingCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, OwnerGone,
                         ::testing::Values(OwnerGoneCase{"TimedObject", 0, 0}, OwnerGoneCase{"TimedComponent", 0, 1},
                                           OwnerGoneCase{"TimedScene", 0, 2}, OwnerGoneCase{"TimedNoScene", 0, 3},
                                           OwnerGoneCase{"NextObject", 1, 0}, OwnerGoneCase{"NextComponent", 1, 1},
                                           OwnerGoneCase{"NextScene", 1, 2}, OwnerGoneCase{"EndObject", 2, 0},
                                           OwnerGoneCase{"EndComponent", 2, 1}, OwnerGoneCase{"EndScene", 2, 2}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RoutineTest, OwnerDestroyedDuringAFrameIsNotResumedInThatFrame) {
  RoutineProbe& r = owner();
  RoutineProbe& killer = owner("killer");
  r.startRoutine(r.waitSeconds(1.0f / 60, "w"));
  r.startRoutine(r.endOfFrame("e"));
  killer.onUpdateHook = [&](RoutineProbe&) { scene().destroy(r.object()); };
  frames(1);
  EXPECT_EQ(frameOf("w.end"), -1);
  EXPECT_EQ(frameOf("e"), -1);
}

TEST_F(RoutineTest, ARoutineThatDestroysItsOwnerRunsToItsNextWaitOnly) {
  RoutineProbe& r = owner();
  r.startRoutine(r.destroysOwner());
  frames(3);
  EXPECT_EQ(frameOf("self.afterDestroy"), 0);
  EXPECT_EQ(frameOf("self.never"), -1);
}

TEST_F(RoutineTest, ThousandsPendingResumeOnceInWakeOrderTiesInStartOrder) {
  const int n = 5000;
  std::vector<RoutineProbe*> owners;
  for (int i = 0; i < 50; ++i) owners.push_back(&owner("o" + std::to_string(i)));
  for (int i = 0; i < n; ++i) {
    RoutineProbe* o = owners[static_cast<size_t>(i % 50)];
    // Waits from 0.1 s to 2.0 s in steps of 0.1 s, in a scrambled order.
    float s = 0.1f * static_cast<float>(1 + (i * 7) % 20);
    o->startRoutine(o->waitSeconds(s, "r" + std::to_string(i)));
  }
  EXPECT_EQ(engine->routines().pendingCount(), static_cast<size_t>(n));
  trace().clear();
  frames(130);  // 2.17 s
  EXPECT_EQ(engine->routines().pendingCount(), 0u);
  ASSERT_EQ(trace().size(), static_cast<size_t>(n));
  int lastFrame = 0;
  std::map<int, int> lastIndexAtFrame;
  for (auto& e : trace()) {
    size_t dot = e.find(".end@");
    ASSERT_NE(dot, std::string::npos);
    int i = std::stoi(e.substr(1, dot - 1));
    int f = std::stoi(e.substr(dot + 5));
    float s = 0.1f * static_cast<float>(1 + (i * 7) % 20);
    EXPECT_EQ(f, static_cast<int>(std::ceil(s * 60 - 1e-3))) << e;
    EXPECT_GE(f, lastFrame);
    lastFrame = f;
    // Same wake time: in the order they were started.
    int key = (i * 7) % 20;
    if (lastIndexAtFrame.count(key)) {
      EXPECT_GT(i, lastIndexAtFrame[key]);
    }
    lastIndexAtFrame[key] = i;
  }
}

// Waits of a few lengths each keep a queue in the order made; the rest (more
// lengths than queues) sit in the heap. Whatever the mix, routines resume in
// the order of their wake time, ties in start order, each at the first frame
// whose clock reaches its end.
TEST_F(RoutineTest, WaitsOfManyLengthsStartedOverFramesResumeInWakeOrder) {
  struct Started {
    std::string tag;
    double due;
    int order;
  };
  std::vector<Started> started;
  // Twelve lengths 4 ms apart (a frame is 16.7 ms): several fall due in one
  // frame, from routines started in different frames.
  auto lengthOf = [](int k) { return 0.3f + 0.004f * static_cast<float>(k); };
  RoutineProbe& r = owner();
  int startFrames = 0;
  r.onUpdateHook = [&](RoutineProbe& self) {
    if (startFrames == 12) return;
    const int f = startFrames++;
    for (int n = 0; n < 7; ++n) {
      const int j = f * 7 + n;
      const int k = (j * 5) % 12;
      // Every third one repeats the length before it: ties in start order.
      const float s = lengthOf(j % 3 == 2 ? (k + 7) % 12 : k);
      const std::string tag = "r" + std::to_string(j);
      started.push_back({tag, self.engine().time() + static_cast<double>(s), j});
      self.startRoutine(self.waitSeconds(s, tag));
    }
  };
  frames(60);
  ASSERT_EQ(started.size(), 84u);
  std::vector<Started> expected = started;
  std::stable_sort(expected.begin(), expected.end(), [](const Started& a, const Started& b) { return a.due < b.due; });
  std::vector<std::string> woke;
  for (const std::string& e : trace())
    if (e.find(".end@") != std::string::npos) woke.push_back(e);
  ASSERT_EQ(woke.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // The first frame whose clock (n / 60 in frame n) reaches the end.
    const int frame = static_cast<int>(std::ceil(expected[i].due * 60 - 1e-4));
    EXPECT_EQ(woke[i], expected[i].tag + ".end@" + std::to_string(frame)) << "wake " << i;
  }
  EXPECT_EQ(engine->routines().pendingCount(), 0u);
}

TEST_F(RoutineTest, AFinishedRoutinesFrameIsReusedByTheNextOfItsSize) {
  RoutineProbe& r = owner();
  const void* first = nullptr;
  const void* second = nullptr;
  const void* third = nullptr;
  r.startRoutine(r.frameAddress(&first));
  r.startRoutine(r.frameAddress(&second));
  ASSERT_NE(first, second);
  frames(10);
  ASSERT_EQ(engine->routines().pendingCount(), 0u);
  // The one freed last comes back first.
  r.startRoutine(r.frameAddress(&third));
  EXPECT_EQ(third, second);
  frames(10);
}

}  // namespace
}  // namespace haul::coretest
