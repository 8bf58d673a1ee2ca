// The supply chain's cost on the stations yard (tests/data/stations_yard.json):
// one frame with every customer limit at 7 (21 customers walking, queueing
// and waiting), the stations stacking, carriers loaded and popups in flight,
// drawing data included; and an hour of yard play, with the live objects,
// tweens and routines after 10 and after 60 minutes (they stay flat).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "core/keys.h"
#include "game/register_game.h"
#include "platform/frame/engine.h"
#include "platform/object/handle.h"
#include "platform/object/scene.h"
#include "platform/routine/routine.h"
#include "platform/scenefile/asset_library.h"
#include "platform/scenefile/scene_loader.h"
#include "platform/store/store.h"
#include "platform/tween/tween_service.h"
#include "platform/util/log.h"

namespace haul {
namespace {

struct Yard {
  Store store;
  std::unique_ptr<Engine> engine;

  Yard() {
    registerGameComponents();
    EngineConfig c;
    c.game = "idle";
    c.assetsDir = std::string(HAUL_SOURCE_DIR) + "/assets";
    engine = std::make_unique<Engine>(c, store);
    engine->log().setQuiet(true);
    store.setInt(keys::Level, 1);
    store.setInt(keys::FirstTime, 1);
    store.setFloat(keys::Checkout[0], 0.5f);
    store.setFloat(keys::Checkout[1], 5);
    store.setFloat(keys::Checkout[2], 5);
    for (const char* k : keys::CustomerCapacity) store.setInt(k, 7);
    auto s = std::make_unique<Scene>(*engine, "stations_yard", 1);
    s->setDeferWake(true);
    LoadReport r = loadSceneFile(std::string(HAUL_SOURCE_DIR) + "/tests/data/stations_yard.json", *s, engine->assets());
    if (!r.ok()) throw std::runtime_error(r.problems.front());
    Scene* raw = s.get();
    engine->setActiveScene(std::move(s));
    raw->wakeAll();
  }
  void run(double seconds) {
    double end = engine->time() + seconds;
    while (engine->time() < end) engine->frame(1.0f / 60);
  }
  int customers() const {
    int n = 0;
    for (const char* t : tags::Customer) n += engine->activeScene()->countWithTag(t);
    return n;
  }
};

// Argument 1: drawing data built each frame; 0: the game logic alone.
void BM_YardFrameAtItsFullest(benchmark::State& state) {
  Yard y;
  y.engine->setBuildDrawData(state.range(0) != 0);
  y.run(60);  // the customers fill their roads, the stations their stands
  for (auto _ : state) y.engine->frame(1.0f / 60);
  state.counters["customers"] = y.customers();
  state.counters["objects"] = static_cast<double>(y.engine->activeScene()->objects().size());
}
BENCHMARK(BM_YardFrameAtItsFullest)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_YardHour(benchmark::State& state) {
  for (auto _ : state) {
    Yard y;
    y.engine->setBuildDrawData(false);
    auto t0 = std::chrono::steady_clock::now();
    y.run(600);
    state.counters["objects_10min"] = static_cast<double>(y.engine->activeScene()->objects().size());
    state.counters["tweens_10min"] = static_cast<double>(y.engine->tweens().liveCount());
    state.counters["routines_10min"] = static_cast<double>(y.engine->routines().pendingCount());
    state.counters["handles_10min"] = static_cast<double>(Object::liveCount());
    y.run(3000);
    state.counters["objects_60min"] = static_cast<double>(y.engine->activeScene()->objects().size());
    state.counters["tweens_60min"] = static_cast<double>(y.engine->tweens().liveCount());
    state.counters["routines_60min"] = static_cast<double>(y.engine->routines().pendingCount());
    state.counters["handles_60min"] = static_cast<double>(Object::liveCount());
    state.counters["money_60min"] = y.store.getInt(keys::Money);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_YardHour)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
