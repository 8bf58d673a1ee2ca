// Frame loop overhead: an empty scene, a scene of idle components, and one
// counting component among 10,000 that take no part in the frame (no
// callbacks; drawing data on), which should cost what the one alone costs;
// heap allocations per frame once warm.
#include <benchmark/benchmark.h>

#include "alloc_count.h"
#include "platform/frame/engine.h"
#include "platform/object/component_type.h"
#include "platform/object/scene.h"
#include "platform/register_platform.h"
#include "platform/store/store.h"
#include "platform/util/log.h"

namespace haul {
namespace {

class Idle : public Component {
  HAUL_COMPONENT(Idle)
 public:
  int n = 0;
  void update() override { ++n; }
};
HAUL_REGISTER_COMPONENT(Idle)
void Idle::describe(TypeBuilder<Idle>& t) {
  t.field("n", &Idle::n);
}

// Data only: no update, no physics, no drawing.
class Passive : public Component {
  HAUL_COMPONENT(Passive)
 public:
  int value = 0;
};
HAUL_REGISTER_COMPONENT(Passive)
void Passive::describe(TypeBuilder<Passive>& t) {
  t.field("value", &Passive::value);
}

void runFrames(benchmark::State& state, int components) {
  registerPlatformComponents();
  Store store;
  Engine engine(EngineConfig{}, store);
  engine.log().setQuiet(true);
  engine.setActiveScene(std::make_unique<Scene>(engine, "bench", 0));
  for (int i = 0; i < components; ++i) engine.activeScene()->createObject("o").addComponent<Idle>();
  for (int i = 0; i < 120; ++i) engine.frame(1.0f / 60);  // warm
  size_t before = bench::allocations();
  for (auto _ : state) engine.frame(1.0f / 60);
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations()));
}

void BM_EmptySceneFrame(benchmark::State& state) {
  runFrames(state, 0);
}
BENCHMARK(BM_EmptySceneFrame);

void BM_IdleComponentsFrame(benchmark::State& state) {
  runFrames(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_IdleComponentsFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One counting component beside N passive ones, drawing data on.
void BM_PassiveComponentsFrame(benchmark::State& state) {
  registerPlatformComponents();
  Store store;
  Engine engine(EngineConfig{}, store);
  engine.log().setQuiet(true);
  engine.setBuildDrawData(true);
  engine.setActiveScene(std::make_unique<Scene>(engine, "bench", 0));
  engine.activeScene()->createObject("counter").addComponent<Idle>();
  for (int i = 0; i < state.range(0); ++i) engine.activeScene()->createObject("o").addComponent<Passive>();
  for (int i = 0; i < 120; ++i) engine.frame(1.0f / 60);  // warm
  for (auto _ : state) engine.frame(1.0f / 60);
}
BENCHMARK(BM_PassiveComponentsFrame)->Arg(0)->Arg(10000);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
