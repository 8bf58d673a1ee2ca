// Whole engine frames (drawing data on) in workloads shaped like the ones
// other engines are measured with, one frame per iteration unless noted:
// an empty scene, path followers, a tween train, many repeating tweens,
// pending timed waits, triggers crossed by a moving body, and the delivery
// level's own frame over its demo.
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "app/input_script.h"
#include "core/path_follower.h"
#include "game/register_game.h"
#include "platform/frame/engine.h"
#include "platform/object/component_type.h"
#include "platform/object/scene.h"
#include "platform/path/road_path.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"
#include "platform/routine/routine.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/tween/tween_service.h"
#include "platform/util/log.h"

namespace haul {
namespace {

constexpr float kDt = 1.0f / 60;

// Counts its updates: the one component of the empty scene.
class Counter : public Component {
  HAUL_COMPONENT(Counter)
 public:
  int n = 0;
  void update() override { ++n; }
};
HAUL_REGISTER_COMPONENT(Counter)
void Counter::describe(TypeBuilder<Counter>& t) {
  t.field("n", &Counter::n);
}

// Starts one timed wait per frame; each fires `pending` frames later.
class Timers : public Component {
  HAUL_COMPONENT(Timers)
 public:
  int pending = 210;
  int fired = 0;
  void update() override { startRoutine(wait((static_cast<float>(pending) - 0.5f) * kDt)); }
  Routine wait(float seconds) {
    co_await WaitSeconds{seconds};
    ++fired;
  }
};
HAUL_REGISTER_COMPONENT(Timers)
void Timers::describe(TypeBuilder<Timers>& t) {
  t.field("pending", &Timers::pending);
}

// Counts the trigger reports it receives (on the moving body).
class Crossings : public Component {
  HAUL_COMPONENT(Crossings)
 public:
  int enters = 0;
  void onTriggerEnter(Shape&) override { ++enters; }
};
HAUL_REGISTER_COMPONENT(Crossings)
void Crossings::describe(TypeBuilder<Crossings>& t) {
  t.field("enters", &Crossings::enters);
}

struct World {
  Store store;
  Engine engine{EngineConfig{}, store};
  explicit World() {
    registerGameComponents();
    engine.log().setQuiet(true);
    engine.setBuildDrawData(true);
    engine.setActiveScene(std::make_unique<Scene>(engine, "bench", 0));
  }
  Scene& scene() { return *engine.activeScene(); }
  void run(benchmark::State& state, float dt = kDt) {
    for (int i = 0; i < 120; ++i) engine.frame(dt);  // warm
    size_t before = bench::allocations();
    for (auto _ : state) engine.frame(dt);
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(bench::allocations() - before) /
                                                        static_cast<double>(state.iterations()));
  }
};

void BM_PeerEmpty(benchmark::State& state) {
  World w;
  Counter& c = w.scene().createObject("counter").addComponent<Counter>();
  w.run(state);
  benchmark::DoNotOptimize(c.n);
}
BENCHMARK(BM_PeerEmpty);

// 1,000 objects, each with its own follower, on one open curve of about 200 units.
void runFollowers1000(benchmark::State& state, bool drawData) {
  World w;
  w.engine.setBuildDrawData(drawData);
  SceneObject& road = w.scene().createObject("road");
  auto& path = road.addComponent<RoadPath>();
  std::vector<Vec3> anchors;
  for (int i = 0; i <= 8; ++i) anchors.push_back({i % 2 ? 6.0f : -6.0f, 0, 25.0f * static_cast<float>(i)});
  path.setAnchors(anchors);
  for (int i = 0; i < 1000; ++i) {
    SceneObject& o = w.scene().createObject("follower");
    auto& f = o.addComponent<PathFollower>();
    f.roadPath = &path;
    f.setSpeed(3.0f + static_cast<float>(i % 23));
    f.setDistanceTravelled(0.2f * static_cast<float>(i));
    f.endOfPathInstruction = EndOfPathInstruction::Loop;
  }
  state.counters["path_length"] = path.path().length();
  state.counters["vertices"] = path.path().vertexCount();
  w.run(state);
}

void BM_PeerFollowers1000(benchmark::State& state) {
  runFollowers1000(state, true);
}
BENCHMARK(BM_PeerFollowers1000)->Unit(benchmark::kMicrosecond);

// The same without drawing data: the followers' own part of the frame.
void BM_PeerFollowers1000NoDrawData(benchmark::State& state) {
  runFollowers1000(state, false);
}
BENCHMARK(BM_PeerFollowers1000NoDrawData)->Unit(benchmark::kMicrosecond);

void BM_PeerTrain1200(benchmark::State& state) {
  World w;
  TweenService& tw = w.engine.tweens();
  tw.setup({true, true, false});
  SceneObject& train = w.scene().createObject("train");
  // 1,200 frames of life each: one started per frame keeps 1,200 alive.
  int sign = 1;
  auto add = [&] {
    tw.moveAxis(train, 0, 100.0f * static_cast<float>(sign), 1200 * kDt).setEase(Ease::Linear);
    sign = -sign;
  };
  for (int i = 0; i < 1300; ++i) {
    add();
    w.engine.frame(kDt);
  }
  size_t before = bench::allocations();
  for (auto _ : state) {
    add();
    w.engine.frame(kDt);
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations()));
  state.counters["live"] = static_cast<double>(tw.liveCount());
}
BENCHMARK(BM_PeerTrain1200)->Unit(benchmark::kMicrosecond);

// A tween that starts its way back when it completes.
void bounce(TweenService& tw, SceneObject& o, float x, float seconds) {
  Handle<SceneObject> h = &o;
  TweenService* s = &tw;
  tw.moveAxis(o, 0, x, seconds).setEase(Ease::InOutQuad).onComplete([s, h, x, seconds] {
    if (SceneObject* t = h.get()) bounce(*s, *t, -x, seconds);
  });
}

void runTweens5000(benchmark::State& state, bool drawData) {
  World w;
  w.engine.setBuildDrawData(drawData);
  TweenService& tw = w.engine.tweens();
  tw.setup({true, true, false});
  tw.setCapacity(5000, 5000);
  for (int i = 0; i < 5000; ++i) {
    SceneObject& o = w.scene().createObject("node");
    // Staggered: lengths from 1 to 2 s, so completions spread over the frames.
    bounce(tw, o, 10, 1.0f + static_cast<float>(i % 60) / 60.0f);
  }
  w.run(state);
  state.counters["live"] = static_cast<double>(tw.liveCount());
}

void BM_PeerTweens5000(benchmark::State& state) {
  runTweens5000(state, true);
}
BENCHMARK(BM_PeerTweens5000)->Unit(benchmark::kMicrosecond);

// The same without drawing data: the tweens' own part of the frame.
void BM_PeerTweens5000NoDrawData(benchmark::State& state) {
  runTweens5000(state, false);
}
BENCHMARK(BM_PeerTweens5000NoDrawData)->Unit(benchmark::kMicrosecond);

void BM_PeerTimers210(benchmark::State& state) {
  World w;
  Timers& t = w.scene().createObject("timers").addComponent<Timers>();
  w.run(state);  // the warm-up fills the 210 pending waits
  state.counters["fired"] = static_cast<double>(t.fired);
}
BENCHMARK(BM_PeerTimers210);

void BM_PeerTriggers96(benchmark::State& state) {
  World w;
  Scene& s = w.scene();
  // 96 trigger boxes in a row along z, 2 units apart.
  for (int i = 0; i < 96; ++i) {
    SceneObject& t = s.createObject("trigger");
    t.node().setPosition({0, 0, 2.0f * static_cast<float>(i)});
    auto& b = t.addComponent<BoxShape>();
    b.size = {1, 1, 1};
    b.isTrigger = true;
  }
  // One kinematic body moving through them at 10 units per second, back to
  // the start at the end of the row.
  SceneObject& mover = s.createObject("mover");
  auto& body = mover.addComponent<PhysicsBody>();
  body.isKinematic = true;
  body.useGravity = false;
  mover.addComponent<BoxShape>().size = {0.5f, 0.5f, 0.5f};
  Crossings& crossings = mover.addComponent<Crossings>();
  float z = -1;
  auto frame = [&] {
    z += 10 * 0.02f;
    if (z > 192) z = -1;
    mover.node().setPosition({0, 0, z});
    w.engine.frame(0.02f);  // 50 Hz: one physics step per frame
  };
  for (int i = 0; i < 100; ++i) frame();
  size_t before = bench::allocations();
  for (auto _ : state) frame();
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations()));
  state.counters["enters"] = static_cast<double>(crossings.enters);
}
BENCHMARK(BM_PeerTriggers96)->Unit(benchmark::kMicrosecond);

// Delivery level 1 played by its demo (launch screen to level 2) with drawing
// data on; the time is the average level frame in this thread's CPU time (on
// a shared machine wall time counts the other programs' turns too). A play is
// deterministic: an untimed one finds which frames are the level's, and the
// timed ones read the clock only before the first and after the last of them
// (a thread-time read is a system call, which per frame would be measured too).
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct LevelFrames {
  long first = -1, last = -1;  // frame numbers from the launch screen
  long count() const { return first < 0 ? 0 : last - first + 1; }
  bool operator==(const LevelFrames&) const = default;
};

// Plays the demo; with `timed`, returns the thread seconds of its frames in `seconds`.
LevelFrames playLevel1(const std::vector<InputEvent>& script, const LevelFrames* timed, double* seconds) {
  const std::string assets = std::string(HAUL_SOURCE_DIR) + "/assets";
  Store store;
  EngineConfig c;
  c.assetsDir = assets;
  Engine engine(c, store);
  engine.log().setQuiet(true);
  engine.setBuildDrawData(true);
  std::vector<std::string> problems;
  engine.scenes().loadGame("delivery", problems);
  engine.scenes().loadNow(0, problems);
  InputScriptPlayer player(script);
  std::string problem;
  LevelFrames frames;
  double t0 = 0;
  for (long f = 0; f < 100 * 60 && engine.scenes().activeIndex() != 2; ++f) {
    if (!player.feed(engine, problem)) throw std::runtime_error(problem);
    const bool level = engine.scenes().activeIndex() == 1;
    if (timed && f == timed->first) t0 = threadSeconds();
    engine.frame(kDt);
    if (timed && f == timed->last) *seconds = threadSeconds() - t0;
    if (level && engine.scenes().activeIndex() == 1) {
      if (frames.first < 0) frames.first = f;
      frames.last = f;
    }
  }
  if (frames.count() == 0) throw std::runtime_error("the demo never reached level 1");
  if (timed && !(frames == *timed)) throw std::runtime_error("the demo ran other frames when played again");
  return frames;
}

void BM_DeliveryLevelFrame(benchmark::State& state) {
  registerGameComponents();
  std::vector<InputEvent> script;
  std::string problem;
  if (!readInputScript(std::string(HAUL_SOURCE_DIR) + "/assets/demos/delivery_level1.txt", script, problem))
    throw std::runtime_error(problem);
  const LevelFrames frames = playLevel1(script, nullptr, nullptr);
  double seconds = 0;
  for (auto _ : state) {
    playLevel1(script, &frames, &seconds);
    state.SetIterationTime(seconds / static_cast<double>(frames.count()));
  }
  state.counters["level_frames"] = static_cast<double>(frames.count());
  state.counters["level_seconds"] = seconds;
}
BENCHMARK(BM_DeliveryLevelFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
