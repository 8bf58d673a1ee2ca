// The frame order: physics steps, updates, routines, tweens, late updates,
// then end-of-frame routines, destruction and the scene switch.
#include "../support/engine_fixture.h"
#include "platform/frame/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/tween/tween_service.h"
#include "platform/util/log.h"

namespace haul::coretest {
namespace {

// Checks the order of work inside a frame by letting probes append a label to the shared trace and
// comparing the whole list at the end. FrameProbe supplies an update hook and three coroutines,
// one for each kind of wait, while TraceProbe hooks cover the fixed and late updates. The order
// test arms work in one frame, clears the trace and records the next. The remaining tests count
// physics steps against frame time, since the fixed step is 0.02 seconds whatever the frame lasts.
class FrameProbe : public Component {
  HAUL_COMPONENT(FrameProbe)
 public:
  std::function<void(FrameProbe&)> onUpdateHook;
  void update() override {
    if (onUpdateHook) onUpdateHook(*this);
  }
  // The tag is taken by value because the coroutine keeps its own copy while suspended; a
  // reference to a temporary string would dangle by the time mark runs.
  Routine afterSeconds(float s, std::string tag) {
    co_await WaitSeconds{s};
    mark(tag);
  }
  Routine afterNextFrame(std::string tag) {
    co_await NextFrame{};
    mark(tag);
  }
  Routine atEndOfFrame(std::string tag) {
    co_await EndOfFrame{};
    mark(tag);
  }
};

HAUL_REGISTER_COMPONENT(FrameProbe)
void FrameProbe::describe(TypeBuilder<FrameProbe>&) {}

class FrameOrderTest : public EngineTest {};

TEST_F(FrameOrderTest, StepsRunInTheDocumentedOrder) {
  // Scenes from the test build list, so that a switch can be requested.
  engine = std::make_unique<Engine>(EngineConfig{"coretest", HAUL_SOURCE_DIR "/tests/data/assets"}, store);
  engine->log().setQuiet(true);
  std::vector<std::string> problems;
  // The streamed message is evaluated only when the check fails, so front() is not called on the
  // empty list of a successful load.
  ASSERT_TRUE(engine->scenes().loadGame("coretest", problems)) << problems.front();
  ASSERT_TRUE(engine->scenes().loadNow(0, problems));
  Scene& first = *engine->activeScene();
  TraceProbe* rec = first.findByName("rec")->getComponent<TraceProbe>();
  SceneObject* doomed = first.findByName("doomed");
  FrameProbe& fp = first.findByName("rec")->addComponent<FrameProbe>();
  // The hooks test for frame numbers 2 and 3 of this new engine, so exactly one frame has to run
  // before they are set.
  engine->frame(0.02f);
  trace().clear();

  // Frame 2 arms what falls due in frame 3.
  fp.onUpdateHook = [&](FrameProbe& self) {
    uint64_t f = self.engine().frameCount();
    if (f == 2) {
      // With frames of 0.02 seconds, the wait of 0.02 ends in frame 3. The tween of 0.04 advances
      // in frame 2 as well, after the updates, so it also completes in frame 3.
      self.startRoutine(self.afterSeconds(0.02f, "routine.timed"));
      self.startRoutine(self.afterNextFrame("routine.nextFrame"));
      self.tweens().move(self.object(), {1, 0, 0}, 0.04f).onComplete([] { mark("tween.complete"); });
    }
    if (f == 3) {
      mark("update.3");
      self.startRoutine(self.atEndOfFrame("routine.endOfFrame"));
      self.scene().destroy(*doomed);
      // The request is only noted here: the old scene stays active for the rest of the frame,
      // which the next check confirms.
      self.engine().scenes().loadScene(1);
      EXPECT_EQ(self.engine().scenes().activeName(), "first");
    }
  };
  rec->onFixedHook = [](TraceProbe& self) {
    if (self.engine().frameCount() == 3) mark("fixed.3");
  };
  rec->onLateHook = [](TraceProbe& self) {
    if (self.engine().frameCount() == 3) mark("late.3");
  };
  engine->frame(0.02f);
  trace().clear();
  engine->frame(0.02f);
  std::vector<std::string> seen;
  // Leaving the u out of the suffix lets it match both "update" and names such as "fixedUpdate",
  // while "update.3" stays in the list.
  for (auto& e : trace())
    if (e.size() < 5 || e.compare(e.size() - 5, 5, "pdate") != 0) seen.push_back(e);  // not the probes' own updates
  EXPECT_EQ(seen,
            (std::vector<std::string>{"fixed.3", "update.3", "routine.timed", "routine.nextFrame", "tween.complete",
                                      "late.3", "routine.endOfFrame", "doomed.onDisable", "doomed.onDestroy",
                                      "rec.onDisable", "rec.onDestroy", "next.awake", "next.onEnable"}));
  EXPECT_EQ(engine->scenes().activeName(), "second");
}

struct StepCase {
  const char* name;
  float dt;
  std::vector<int> steps;  // physics steps in each frame
};

// The base fixture is not parameterised, so WithParamInterface adds GetParam() to it.
class PhysicsSteps : public FrameOrderTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PhysicsSteps, FrameTimeAccumulatesIntoFixedSteps) {
  const StepCase& c = GetParam();
  TraceProbe& p = probe("p");
  std::vector<float> stepDt;
  p.onFixedHook = [&](TraceProbe& self) { stepDt.push_back(self.deltaTime()); };
  float updateDt = 0;
  p.onUpdateHook = [&](TraceProbe& self) { updateDt = self.deltaTime(); };
  std::vector<int> got;
  // Summed in double from the same float frame times, as a float sum could drift past the 1e-9
  // tolerance.
  double clock = 0;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    int before = p.fixedUpdates;
    engine->frame(c.dt);
    clock += c.dt;
    got.push_back(p.fixedUpdates - before);
    EXPECT_FLOAT_EQ(updateDt, c.dt);
    EXPECT_NEAR(engine->time(), clock, 1e-9);
  }
  EXPECT_EQ(got, c.steps);
  for (float d : stepDt) EXPECT_FLOAT_EQ(d, 0.02f);
}

// The remainder carries over: at 1/60, frame 1 holds 0.0167 and gives no step, frame 2 holds
// 0.0333 and gives one. A quarter second is 12.5 steps, hence 12 and 13 in turn, with none
// dropped.
INSTANTIATE_TEST_SUITE_P(Rates, PhysicsSteps,
                         ::testing::Values(StepCase{"Sixty", 1.0f / 60, {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
                                           StepCase{"Fifty", 0.02f, {1, 1, 1, 1}},
                                           StepCase{"Thirty", 1.0f / 30, {1, 2, 2, 1, 2, 2}},
                                           StepCase{"LongFrame", 0.1f, {5, 5}},
                                           StepCase{"QuarterSecond", 0.25f, {12, 13, 12, 13}},
                                           StepCase{"Tiny", 0.005f, {0, 0, 0, 1, 0, 0, 0, 1}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(FrameOrderTest, SixtyFramesOfOneSixtiethGiveFiftySteps) {
  TraceProbe& p = probe("p");
  frames(600);
  // 600 frames of 1/60 last 10 seconds, and 10 / 0.02 is 500.
  EXPECT_EQ(p.fixedUpdates, 500);
  EXPECT_NEAR(engine->time(), 10.0, 1e-5);
  EXPECT_EQ(engine->frameCount(), 600u);
}

}  // namespace
}  // namespace haul::coretest
