// The delivery campaign's cost: every level played by its committed script
// from the launch screen, headless. Three figures: the whole campaign from a
// fresh store (19 levels, drawing data off), each level's average frame with
// the drawing data built, and each level's scene load.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <stdexcept>

#include "app/input_script.h"
#include "game/register_game.h"
#include "platform/frame/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/util/log.h"

namespace haul {
namespace {

constexpr int kLastLevel = 19;
const std::string kAssets = std::string(HAUL_SOURCE_DIR) + "/assets";

std::vector<InputEvent> script(int level) {
  std::vector<InputEvent> events;
  std::string problem;
  if (!readInputScript(kAssets + "/demos/delivery_level" + std::to_string(level) + ".txt", events, problem))
    throw std::runtime_error(problem);
  return events;
}

struct Game {
  Store store;
  std::unique_ptr<Engine> engine;
  explicit Game(bool drawData) {
    registerGameComponents();
    EngineConfig c;
    c.assetsDir = kAssets;
    engine = std::make_unique<Engine>(c, store);
    engine->log().setQuiet(true);
    engine->setBuildDrawData(drawData);
    std::vector<std::string> problems;
    if (!engine->scenes().loadGame("delivery", problems)) throw std::runtime_error(problems.at(0));
  }
};

// This thread's processor time: on a shared machine the wall clock also
// counts the time other programs had the core.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct LevelRun {
  long levelFrames = 0;
  double levelFrameSeconds = 0;
  double levelFrameCpuSeconds = 0;
};

// One level from the launch screen until the next level loads (or the last level replays).
LevelRun playLevel(Game& g, int level) {
  std::vector<std::string> problems;
  g.engine->scenes().loadNow(0, problems);
  std::vector<InputEvent> events = script(level);
  const double start = g.engine->time();
  for (InputEvent& e : events) e.time += start;
  InputScriptPlayer player(events);
  const double end = events.back().time + 5.0;
  LevelRun run;
  std::string problem;
  while (g.engine->time() < end) {
    if (!player.feed(*g.engine, problem)) throw std::runtime_error(problem);
    bool inLevel = g.engine->scenes().activeIndex() == level;
    const double c0 = threadSeconds();
    auto f0 = std::chrono::steady_clock::now();
    g.engine->frame(1.0f / 60);
    auto f1 = std::chrono::steady_clock::now();
    const double c1 = threadSeconds();
    int now = g.engine->scenes().activeIndex();
    if (inLevel && now == level) {
      ++run.levelFrames;
      run.levelFrameSeconds += std::chrono::duration<double>(f1 - f0).count();
      run.levelFrameCpuSeconds += c1 - c0;
    }
    if (inLevel && now != level) break;
  }
  return run;
}

void BM_CampaignHeadless(benchmark::State& state) {
  long frames = 0;
  for (auto _ : state) {
    Game g(false);
    auto t0 = std::chrono::steady_clock::now();
    frames = 0;
    for (int level = 1; level <= kLastLevel; ++level) frames += playLevel(g, level).levelFrames;
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (g.store.getInt("Level") != kLastLevel) state.SkipWithError("the campaign did not reach the last level");
  }
  state.counters["level_frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_CampaignHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Average frame of one level, drawing data included (what the desktop player pays before drawing).
void BM_LevelFrameWithDrawData(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  LevelRun run;
  for (auto _ : state) {
    Game g(true);
    g.store.setInt("Level", level);
    run = playLevel(g, level);
    state.SetIterationTime(run.levelFrameSeconds / static_cast<double>(std::max(1L, run.levelFrames)));
  }
  state.counters["frames"] = static_cast<double>(run.levelFrames);
  state.counters["cpu_us_per_frame"] =
      run.levelFrameCpuSeconds / static_cast<double>(std::max(1L, run.levelFrames)) * 1e6;
}
BENCHMARK(BM_LevelFrameWithDrawData)
    ->DenseRange(1, kLastLevel)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2);

// Loading one level scene: read, check, build and wake.
void BM_LevelLoad(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Game g(false);
  g.store.setInt("Level", level);
  std::vector<std::string> problems;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!g.engine->scenes().loadNow(level, problems)) state.SkipWithError("the level did not load");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.PauseTiming();
    g.engine->frame(1.0f / 60);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LevelLoad)->DenseRange(1, kLastLevel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
