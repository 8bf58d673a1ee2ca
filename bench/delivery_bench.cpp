// The delivery level's cost: the whole demo (launch screen to level 2,
// about 90 s of game time) simulated headless at 60 frames per second, and
// the average cost of one level frame. Peak memory is reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "app/input_script.h"
#include "game/register_game.h"
#include "platform/frame/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/ui/ui_system.h"
#include "platform/util/log.h"

namespace haul {
namespace {

// Totals of one run: seconds spans the whole frame loop, input feeding and clock reads included,
// while levelFrameSeconds sums only the engine.frame calls counted in levelFrames.
struct DemoRun {
  double seconds = 0;
  long levelFrames = 0;
  double levelFrameSeconds = 0;
};

DemoRun runDemo() {
  registerGameComponents();
  std::string assets = std::string(HAUL_SOURCE_DIR) + "/assets";
  std::vector<InputEvent> script;
  std::string problem;
  if (!readInputScript(assets + "/demos/delivery_level1.txt", script, problem)) throw std::runtime_error(problem);
  Store store;
  EngineConfig c;
  c.assetsDir = assets;
  Engine engine(c, store);
  engine.log().setQuiet(true);
  engine.setBuildDrawData(false);
  std::vector<std::string> problems;
  engine.scenes().loadGame("delivery", problems);
  engine.scenes().loadNow(0, problems);
  DemoRun run;
  InputScriptPlayer player(script);
  // The clock starts after both loads, so building the engine and opening the launch screen stay
  // out of the reported time.
  auto t0 = std::chrono::steady_clock::now();
  // At most 6,000 frames, 100 s of game time, so a demo that never gets to scene 2 still ends.
  for (int f = 0; f < 100 * 60; ++f) {
    if (!player.feed(engine, problem)) throw std::runtime_error(problem);
    bool level = engine.scenes().activeIndex() == 1;
    auto f0 = std::chrono::steady_clock::now();
    engine.frame(1.0f / 60);
    auto f1 = std::chrono::steady_clock::now();
    // Scene 1 must be active both before and after the frame. The frame that switches into the
    // level and the one that leaves it carry scene loading, so neither counts towards the average.
    if (level && engine.scenes().activeIndex() == 1) {
      ++run.levelFrames;
      run.levelFrameSeconds += std::chrono::duration<double>(f1 - f0).count();
    }
    if (engine.scenes().activeIndex() == 2) break;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return run;
}

void BM_DeliveryDemo(benchmark::State& state) {
  DemoRun last;
  for (auto _ : state) {
    last = runDemo();
    state.SetIterationTime(last.seconds);
  }
  // ru_maxrss is the peak of the whole process since it started, not of the last run. Linux gives
  // it in kilobytes, so 204800 is reported as 200 MB.
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["level_frames"] = static_cast<double>(last.levelFrames);
  state.counters["us_per_level_frame"] =
      last.levelFrames ? last.levelFrameSeconds / static_cast<double>(last.levelFrames) * 1e6 : 0;
  state.counters["demo_seconds"] = last.seconds;
  state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_DeliveryDemo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
