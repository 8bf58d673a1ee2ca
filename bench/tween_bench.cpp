// Tweens: 64,000 live tweens advancing one frame, and the train's 1,200 on
// one node with a new one every frame.
#include <benchmark/benchmark.h>

#include "alloc_count.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/register_platform.h"
#include "platform/store/store.h"
#include "platform/tween/tween_service.h"
#include "platform/util/log.h"

namespace haul {
namespace {

// Times TweenService frames under two loads: many objects with one tween each, and one object
// carrying many. Each benchmark builds its own World, fills it, runs some untimed updates, and
// only then reads bench::allocations(), so allocs/frame covers the timed loop alone. The live
// counter is read after the loop and shows the load that was really measured.
constexpr float kDt = 1.0f / 60;

struct World {
  // Declared before the engine, which takes a reference to it: members are built in this order and
  // destroyed in reverse, so the store outlives the engine.
  Store store;
  Engine engine{EngineConfig{}, store};
  World() {
    registerPlatformComponents();
    engine.log().setQuiet(true);
    engine.setActiveScene(std::make_unique<Scene>(engine, "bench", 0));
    engine.tweens().setup({true, true, true});
    engine.tweens().setCapacity(5000, 5000);
  }
  Scene& scene() { return *engine.activeScene(); }
};

void BM_LiveTweensAdvance(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  World w;
  TweenService& tw = w.engine.tweens();
  int done = 0;
  for (int i = 0; i < count; ++i) {
    SceneObject& o = w.scene().createObject("t");
    // Long enough never to finish; a few kinds and eases mixed.
    switch (i % 4) {
      case 0:
        tw.move(o, {10, 0, 0}, 1e6f).onComplete([&done] { ++done; });
        break;
      case 1:
        tw.localMove(o, {0, 10, 0}, 1e6f).setEase(Ease::Linear);
        break;
      case 2:
        tw.scale(o, {2, 2, 2}, 1e6f).setEase(Ease::OutBounce);
        break;
      case 3:
        tw.moveAxis(o, 0, 5, 1e6f);
        break;
    }
  }
  // Five untimed frames keep whatever the first updates allocate out of the count.
  for (int i = 0; i < 5; ++i) tw.update(kDt);
  size_t before = bench::allocations();
  for (auto _ : state) tw.update(kDt);
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations()));
  state.counters["live"] = static_cast<double>(tw.liveCount());
}
BENCHMARK(BM_LiveTweensAdvance)->Arg(64000)->Unit(benchmark::kMicrosecond);

void BM_TrainOneNode(benchmark::State& state) {
  World w;
  TweenService& tw = w.engine.tweens();
  SceneObject& train = w.scene().createObject("train");
  // Each tween lasts 20 s, about 1,200 frames at 1/60 s, so from then on roughly one ends for each
  // one added. Running 1,300 rounds passes that point before measuring.
  for (int i = 0; i < 1300; ++i) {  // to the steady 1,200
    tw.moveAxis(train, 0, 300, 20.0f);
    tw.update(kDt);
  }
  size_t before = bench::allocations();
  for (auto _ : state) {
    tw.moveAxis(train, 0, 300, 20.0f);
    tw.update(kDt);
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations()));
  state.counters["live"] = static_cast<double>(tw.liveCount());
}
BENCHMARK(BM_TrainOneNode);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
