// Timed routines: a heap of 10,000 pending waits with one started and one
// fired per frame, 100,000 routines resumed every frame, and short routines
// started every frame the way a crosswalk starts its four pedestrians.
#include <benchmark/benchmark.h>

#include "alloc_count.h"
#include "platform/frame/engine.h"
#include "platform/object/component_type.h"
#include "platform/object/scene.h"
#include "platform/register_platform.h"
#include "platform/routine/routine.h"
#include "platform/store/store.h"
#include "platform/util/log.h"

namespace haul {
namespace {

constexpr float kDt = 1.0f / 60;

class Waiter : public Component {
  HAUL_COMPONENT(Waiter)
 public:
  int fired = 0;
  Routine wait(float seconds) {
    co_await WaitSeconds{seconds};
    ++fired;
  }
  Routine everyFrame() {
    for (;;) {
      co_await NextFrame{};
      ++fired;
    }
  }
};
HAUL_REGISTER_COMPONENT(Waiter)
void Waiter::describe(TypeBuilder<Waiter>&) {}

// Starts four waits of these lengths every frame (about 340 pending), as a
// crosswalk starts its pedestrians.
class Crosser : public Component {
  HAUL_COMPONENT(Crosser)
 public:
  static constexpr float kSlotDelays[4] = {1.0f, 1.2f, 1.6f, 1.8f};
  int fired = 0;
  void update() override {
    for (int slot = 0; slot < 4; ++slot) startRoutine(slotAfterDelay(slot));
  }
  Routine slotAfterDelay(int slot) {
    co_await WaitSeconds{kSlotDelays[slot]};
    fired += slot + 1;
  }
};
HAUL_REGISTER_COMPONENT(Crosser)
void Crosser::describe(TypeBuilder<Crosser>&) {}

struct World {
  Store store;
  Engine engine{EngineConfig{}, store};
  World() {
    registerPlatformComponents();
    engine.log().setQuiet(true);
    engine.setActiveScene(std::make_unique<Scene>(engine, "bench", 0));
  }
  Waiter& owner() { return engine.activeScene()->createObject("w").addComponent<Waiter>(); }
};

void BM_TimedWaitHeap(benchmark::State& state) {
  const int pending = static_cast<int>(state.range(0));
  World w;
  Waiter& o = w.owner();
  // One wait falls due in each coming frame (half a frame early, so float
  // rounding never bunches two into one frame).
  for (int i = 0; i < pending; ++i) o.startRoutine(o.wait((static_cast<float>(i) + 0.5f) * kDt));
  const float horizon = (static_cast<float>(pending) - 0.5f) * kDt;
  for (int i = 0; i < 200; ++i) {
    o.startRoutine(o.wait(horizon));
    w.engine.frame(kDt);
  }
  size_t before = bench::allocations();
  int firedBefore = o.fired;
  for (auto _ : state) {
    o.startRoutine(o.wait(horizon));
    w.engine.frame(kDt);
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations()));
  state.counters["fired/frame"] =
      benchmark::Counter(static_cast<double>(o.fired - firedBefore) / static_cast<double>(state.iterations()));
  state.counters["pending"] = static_cast<double>(w.engine.routines().pendingCount());
}
BENCHMARK(BM_TimedWaitHeap)->Arg(10000);

void BM_NextFrameRoutines(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  World w;
  std::vector<Waiter*> owners;
  for (int i = 0; i < 100; ++i) owners.push_back(&w.owner());
  for (int i = 0; i < count; ++i) {
    Waiter* o = owners[static_cast<size_t>(i % 100)];
    o->startRoutine(o->everyFrame());
  }
  for (int i = 0; i < 5; ++i) w.engine.frame(kDt);
  size_t before = bench::allocations();
  for (auto _ : state) w.engine.frame(kDt);
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations()));
  state.counters["resumed"] = static_cast<double>(count);
}
BENCHMARK(BM_NextFrameRoutines)->Arg(100000)->Unit(benchmark::kMillisecond);

// The whole frame of a scene whose one component starts four short timed
// routines per frame (each waits 1 to 1.8 s, then counts): starting, waiting
// in the heap and finishing a routine, four times per frame.
void BM_ShortRoutinesFourPerFrame(benchmark::State& state) {
  World w;
  Crosser& o = w.engine.activeScene()->createObject("crosswalk").addComponent<Crosser>();
  for (int i = 0; i < 240; ++i) w.engine.frame(kDt);  // to the steady ~340 pending
  size_t before = bench::allocations();
  const int firedBefore = o.fired;
  for (auto _ : state) w.engine.frame(kDt);
  // 10 per frame once steady: one of each slot (1 + 2 + 3 + 4).
  const int fired = o.fired - firedBefore;
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations()));
  state.counters["fired/frame"] =
      benchmark::Counter(static_cast<double>(fired) / static_cast<double>(state.iterations()));
  state.counters["pending"] = static_cast<double>(w.engine.routines().pendingCount());
}
BENCHMARK(BM_ShortRoutinesFourPerFrame);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
