// The idle road's cost: one frame of map 2 at its fullest (15 tier-3 cars on
// the widest layout, every money gate on, the player tapping, popups and
// merge tweens in flight), drawing data included; and 24 hours of idle play
// simulated headless (a tap every few seconds, the shop tried in turn like
// the demos do), reporting memory, live objects, routines, tweens and the
// save file at 1, 6 and 24 hours.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "game/register_game.h"
#include "platform/frame/engine.h"
#include "platform/input/input.h"
#include "platform/object/scene.h"
#include "platform/routine/routine.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/tween/tween_service.h"
#include "platform/ui/ui_system.h"
#include "platform/util/log.h"

namespace haul {
namespace {

constexpr float kDt = 1.0f / 60;

std::string assetsDir() {
  return std::string(HAUL_SOURCE_DIR) + "/assets";
}

std::unique_ptr<Engine> idleEngine(Store& store, bool draw) {
  registerGameComponents();
  EngineConfig c;
  c.assetsDir = assetsDir();
  auto engine = std::make_unique<Engine>(c, store);
  engine->log().setQuiet(true);
  engine->setBuildDrawData(draw);
  std::vector<std::string> problems;
  if (!engine->scenes().loadGame("idle", problems)) throw std::runtime_error(problems.at(0));
  return engine;
}

double residentMB() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// A person's finger: taps on the road, and every few seconds the shop
// buttons one after another (a press on a refused button does nothing).
class Player {
 public:
  // shop: whether the shop buttons are tried (else only the road is tapped).
  explicit Player(Engine& e, bool shop = true) : e_(e), shop_(shop) {}
  void frame() {
    Input& in = e_.input();
    if (down_) {
      in.setPointerDown(false);
      down_ = false;
    } else if (++n_ % 20 == 0) {
      static const Vec2 buttons[] = {{404, 150}, {137, 150}, {671, 150}, {938, 150}};
      Vec2 at = shop_ && (n_ / 20) % 6 < 4 ? buttons[(n_ / 20) % 6] : Vec2{540, 1000};
      in.setPointerPosition(at);
      in.setPointerDown(true);
      down_ = true;
    }
    e_.frame(kDt);
  }

 private:
  Engine& e_;
  bool shop_;
  long n_ = 0;
  bool down_ = false;
};

void BM_IdleMap2FullestFrame(benchmark::State& state) {
  Store store;
  for (auto [k, v] : {std::pair{"Level", 2},
                      {"FirstTime", 1},
                      {"CurrentPath", 2},
                      {"Car03", 13},
                      {"Car01", 2},
                      {"CurrentIncome", 6},
                      {"mergeCar", 50},
                      {"Money", 100000},
                      // Seven customers of each type: the most the limits allow.
                      {"CustomerCapacity01", 7},
                      {"CustomerCapacity02", 7},
                      {"CustomerCapacity03", 7}})
    store.setInt(k, v);
  // The stations' intervals as the first run wrote them: all three stack.
  store.setFloat("Checkout01", 0.5f);
  store.setFloat("Checkout02", 5);
  store.setFloat("Checkout03", 5);
  auto engine = idleEngine(store, true);
  std::vector<std::string> problems;
  engine->scenes().loadNow(2, problems);
  Player player(*engine, false);
  for (int f = 0; f < 30 * 60; ++f) player.frame();  // restoration done, gates paying
  int cars = 0, customers = 0;
  for (const char* t : {"Car01", "Car02", "Car03"}) cars += engine->activeScene()->countWithTag(t);
  for (const char* t : {"Customer", "Customer2", "Customer3"}) customers += engine->activeScene()->countWithTag(t);
  for (auto _ : state) player.frame();
  state.counters["cars"] = cars;
  state.counters["customers"] = customers;
  state.counters["objects"] = static_cast<double>(engine->activeScene()->objects().size());
  state.counters["tweens"] = static_cast<double>(engine->tweens().liveCount());
  state.counters["routines"] = static_cast<double>(engine->routines().pendingCount());
}
BENCHMARK(BM_IdleMap2FullestFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// One frame of map 3 as the 24-hour soak spends most of its time in it: the
// road full at stage 5 (eight tier-5 cars, a tier-4 and a tier-1 car), every
// money gate on, the player tapping and trying the shop; no drawing data.
void BM_IdleMap3SoakFrame(benchmark::State& state) {
  Store store;
  for (auto [k, v] : {std::pair{"Level", 3},
                      {"FirstTime", 1},
                      {"Car05", 8},
                      {"Car04", 1},
                      {"Car01", 1},
                      {"CurrentIncome", 10},
                      {"Money", 100000}})
    store.setInt(k, v);
  auto engine = idleEngine(store, false);
  std::vector<std::string> problems;
  engine->scenes().loadNow(3, problems);
  Player player(*engine);
  for (int f = 0; f < 30 * 60; ++f) player.frame();
  for (auto _ : state) player.frame();
  int cars = 0;
  for (const char* t : {"Car01", "Car02", "Car03", "Car04", "Car05"}) cars += engine->activeScene()->countWithTag(t);
  state.counters["cars"] = cars;
  state.counters["objects"] = static_cast<double>(engine->activeScene()->objects().size());
}
BENCHMARK(BM_IdleMap3SoakFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The size of the save file the store would write now: every key saved
// into a fresh file.
double saveFileKB(const Store& store, const std::filesystem::path& file) {
  std::filesystem::remove(file);
  {
    Store saved;
    saved.open(file.string());
    for (auto& [k, v] : store.all()) {
      if (v.kind == StoreValue::Kind::Int)
        saved.setInt(k, v.i);
      else
        saved.setFloat(k, v.f);
    }
    saved.commit();
  }
  double kb = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
  std::filesystem::remove(file);
  return kb;
}

void BM_IdleSoak24Hours(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path file = fs::temp_directory_path() / ("haul-idle-soak-" + std::to_string(::getpid()) + ".db");
  for (auto _ : state) {
    // In memory while it plays (a file store would sync every frame); the
    // save file is measured by writing the store out at each mark.
    Store store;
    auto engine = idleEngine(store, false);
    std::vector<std::string> problems;
    engine->scenes().loadNow(0, problems);
    Player player(*engine);
    int minMoney = 0, maxMoney = 0;
    auto t0 = std::chrono::steady_clock::now();
    long frame = 0;
    for (int hour : {1, 6, 24}) {
      for (; frame < static_cast<long>(hour) * 3600 * 60; ++frame) {
        player.frame();
        int m = store.getInt("Money");
        minMoney = std::min(minMoney, m);
        maxMoney = std::max(maxMoney, m);
      }
      std::string h = std::to_string(hour) + "h_";
      Scene* s = engine->activeScene();
      int cars = 0;
      for (const char* t : {"Car01", "Car02", "Car03", "Car04", "Car05"}) cars += s ? s->countWithTag(t) : 0;
      state.counters[h + "rss_MB"] = residentMB();
      state.counters[h + "objects"] = static_cast<double>(s ? s->objects().size() : 0);
      state.counters[h + "cars"] = cars;
      state.counters[h + "routines"] = static_cast<double>(engine->routines().pendingCount());
      state.counters[h + "tweens"] = static_cast<double>(engine->tweens().liveCount());
      state.counters[h + "save_KB"] = saveFileKB(store, file);
      state.counters[h + "scene"] = engine->scenes().activeIndex();
      state.counters[h + "wall_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::fprintf(stderr, "soak: %d h of play after %.0f s: scene %d, %d cars, %zu objects, money %d\n", hour,
                   state.counters[h + "wall_s"].value, engine->scenes().activeIndex(), cars,
                   s ? s->objects().size() : size_t{0}, store.getInt("Money"));
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(wall);
    state.counters["wall_s"] = wall;
    state.counters["min_money"] = minMoney;
    state.counters["max_money"] = maxMoney;
  }
}
BENCHMARK(BM_IdleSoak24Hours)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
