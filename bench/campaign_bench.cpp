// The delivery campaign's cost: every level played by its committed script
// from the launch screen, headless. Three figures: the whole campaign from a
// fresh store (19 levels, drawing data off), each level's average frame with
// the drawing data built, and each level's scene load.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <memory>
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

// The level's own frames of one play, numbered from the first frame after the
// launch screen: from the one after the level became active to the one before
// it was left (a restart of the same level stays inside).
struct LevelSpan {
  long first = -1, last = -1;
  long frames() const { return first < 0 ? 0 : last - first + 1; }
  bool operator==(const LevelSpan&) const = default;
};

struct SpanTimes {
  double wallSeconds = 0, cpuSeconds = 0;
};

// One level from the launch screen until the next level loads (or the last
// level replays). A play is deterministic, so a timed play reads the clocks
// only before the first and after the last frame of the span an earlier play
// found: a clock read on every frame would be part of what is measured (a
// thread-time read is a system call).
LevelSpan playLevel(Game& g, int level, const LevelSpan* timed = nullptr, SpanTimes* times = nullptr) {
  std::vector<std::string> problems;
  g.engine->scenes().loadNow(0, problems);
  std::vector<InputEvent> events = script(level);
  const double start = g.engine->time();
  for (InputEvent& e : events) e.time += start;
  InputScriptPlayer player(events);
  const double end = events.back().time + 5.0;
  LevelSpan span;
  double c0 = 0;
  std::chrono::steady_clock::time_point w0;
  std::string problem;
  for (long f = 0; g.engine->time() < end; ++f) {
    if (!player.feed(*g.engine, problem)) throw std::runtime_error(problem);
    const bool inLevel = g.engine->scenes().activeIndex() == level;
    if (timed && f == timed->first) {
      c0 = threadSeconds();
      w0 = std::chrono::steady_clock::now();
    }
    g.engine->frame(1.0f / 60);
    if (timed && f == timed->last) {
      const auto w1 = std::chrono::steady_clock::now();
      times->cpuSeconds = threadSeconds() - c0;
      times->wallSeconds = std::chrono::duration<double>(w1 - w0).count();
    }
    const int now = g.engine->scenes().activeIndex();
    if (inLevel && now == level) {
      if (span.first < 0) span.first = f;
      span.last = f;
    }
    if (inLevel && now != level) break;
  }
  if (timed && !(span == *timed))
    throw std::runtime_error("level " + std::to_string(level) + " ran other frames when played again");
  return span;
}

void BM_CampaignHeadless(benchmark::State& state) {
  long frames = 0;
  for (auto _ : state) {
    Game g(false);
    auto t0 = std::chrono::steady_clock::now();
    frames = 0;
    for (int level = 1; level <= kLastLevel; ++level) frames += playLevel(g, level).frames();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (g.store.getInt("Level") != kLastLevel) state.SkipWithError("the campaign did not reach the last level");
  }
  state.counters["level_frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_CampaignHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Average frame of one level, drawing data included (what the desktop player
// pays before drawing). An untimed play first finds the level's frames.
void BM_LevelFrameWithDrawData(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  auto fresh = [level] {
    auto g = std::make_unique<Game>(true);
    g->store.setInt("Level", level);
    return g;
  };
  const LevelSpan span = playLevel(*fresh(), level);
  const double frames = static_cast<double>(std::max(1L, span.frames()));
  SpanTimes times;
  for (auto _ : state) {
    auto g = fresh();
    playLevel(*g, level, &span, &times);
    state.SetIterationTime(times.wallSeconds / frames);
  }
  state.counters["frames"] = static_cast<double>(span.frames());
  state.counters["cpu_us_per_frame"] = times.cpuSeconds / frames * 1e6;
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
