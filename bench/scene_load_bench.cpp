// Scene file load of a generated scene of 2,000 and of 20,000 objects: read,
// parse, check, build and wake (prefab instances with overrides among them),
// and the teardown of the same scene. The time per object should not grow
// with the object count.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "game/register_game.h"
#include "platform/frame/engine.h"
#include "platform/object/component_type.h"
#include "platform/object/scene.h"
#include "platform/path/path_change_notifier.h"
#include "platform/path/road_path.h"
#include "platform/register_platform.h"
#include "platform/scenefile/asset_library.h"
#include "platform/scenefile/kept_docs.h"
#include "platform/scenefile/scene_loader.h"
#include "platform/store/store.h"
#include "platform/util/log.h"

namespace haul {
namespace {

namespace fs = std::filesystem;

class BenchPart : public Component {
  HAUL_COMPONENT(BenchPart)
 public:
  int count = 0;
  float speed = 1;
  bool on = false;
  std::string label;
  Vec3 offset;
  Handle<SceneObject> target;
  std::vector<Handle<SceneObject>> links;
  void awake() override { ++count; }
};
HAUL_REGISTER_COMPONENT(BenchPart)
void BenchPart::describe(TypeBuilder<BenchPart>& t) {
  t.field("count", &BenchPart::count)
      .field("speed", &BenchPart::speed)
      .field("on", &BenchPart::on)
      .field("label", &BenchPart::label)
      .field("offset", &BenchPart::offset)
      .field("target", &BenchPart::target)
      .field("links", &BenchPart::links);
}

// For 2,000 objects: 1,400 plain ones in groups of a parent and three
// children, each with a component whose fields reference other objects, and
// 200 prefab instances of a three-object prefab with overrides (the same
// shares for other counts).
std::string makeScene(int plain, int instances) {
  Json objects = Json::array();
  for (int i = 0; i < plain; ++i) {
    std::string id = "o" + std::to_string(i);
    Json o = {{"id", id},
              {"tag", i % 5 == 0 ? "Car01" : "Untagged"},
              {"position", {i * 0.5, 0, i % 7}},
              {"rotation", {0, i % 360, 0}}};
    if (i % 4 != 0) o["parent"] = "o" + std::to_string(i - i % 4);
    Json fields = {{"count", i},
                   {"speed", i * 0.25},
                   {"on", i % 2 == 0},
                   {"label", "part " + std::to_string(i)},
                   {"offset", {1, 2, 3}},
                   {"target", "o" + std::to_string((i * 7) % plain)},
                   {"links", {"o" + std::to_string((i + 1) % plain), "o" + std::to_string((i + 13) % plain)}}};
    o["components"] = Json::array({{{"type", "BenchPart"}, {"fields", fields}}});
    objects.push_back(o);
  }
  for (int i = 0; i < instances; ++i) {
    objects.push_back(
        {{"id", "c" + std::to_string(i)},
         {"prefab", "benchcrate"},
         {"position", {i, 1, 0}},
         {"overrides",
          {{"", {{"name", "crate " + std::to_string(i)}}},
           {"lid", {{"components", {{"BenchPart", {{"count", i}, {"target", "o" + std::to_string(i)}}}}}}}}}});
  }
  return Json({{"name", "big"}, {"objects", objects}}).dump(1);
}

const char* kPrefab = R"({"objects": [
  {"id": "crate", "components": [{"type": "BenchPart", "fields": {"target": "lid", "links": ["lid", "handle"]}}],
   "children": [
     {"id": "lid", "position": [0, 1, 0], "components": [{"type": "BenchPart", "fields": {"label": "lid"}}]},
     {"id": "handle", "position": [1, 0, 0], "components": [{"type": "BenchPart"}]}
   ]}
]})";

// The generated scene and its prefab in a folder of their own, removed at the end.
struct BenchFiles {
  fs::path dir;
  std::string scenePath;
  explicit BenchFiles(int total) {
    registerPlatformComponents();
    BenchPart::staticType();
    dir = fs::temp_directory_path() / ("haul_scene_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir / "prefabs");
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "prefabs" / "benchcrate.json") << kPrefab;
    scenePath = (dir / "scenes" / "big.json").string();
    std::ofstream(scenePath) << makeScene(total * 7 / 10, total / 10);
  }
  ~BenchFiles() { fs::remove_all(dir); }
  BenchFiles(const BenchFiles&) = delete;
  BenchFiles& operator=(const BenchFiles&) = delete;
};

// Loads and wakes the scene as a scene switch does; null (with the error
// given to the benchmark) when the file does not load.
std::unique_ptr<Scene> loadBig(benchmark::State& state, Engine& engine, const std::string& path) {
  auto scene = std::make_unique<Scene>(engine, "big", 0);
  scene->setDeferWake(true);
  LoadReport r = loadSceneFile(path, *scene, engine.assets());
  if (!r.ok()) {
    state.SkipWithError(r.problems.front().c_str());
    return nullptr;
  }
  scene->wakeAll();
  return scene;
}

void setCounters(benchmark::State& state, size_t objects) {
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoadSceneFile(benchmark::State& state) {
  BenchFiles files(static_cast<int>(state.range(0)));
  Store store;
  EngineConfig cfg;
  cfg.assetsDir = files.dir.string();
  Engine engine(cfg, store);
  engine.log().setQuiet(true);
  size_t objects = 0;
  for (auto _ : state) {
    auto scene = loadBig(state, engine, files.scenePath);
    if (!scene) break;
    objects = scene->objects().size();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  setCounters(state, objects);
}
BENCHMARK(BM_LoadSceneFile)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same load with no parsed document kept from an earlier load: the file
// read as a process reads it the first time (the launch of a level).
void BM_LoadSceneFileFirstRead(benchmark::State& state) {
  BenchFiles files(static_cast<int>(state.range(0)));
  Store store;
  EngineConfig cfg;
  cfg.assetsDir = files.dir.string();
  Engine engine(cfg, store);
  engine.log().setQuiet(true);
  size_t objects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    forgetKeptJsonDocs();
    state.ResumeTiming();
    auto scene = loadBig(state, engine, files.scenePath);
    if (!scene) break;
    objects = scene->objects().size();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  setCounters(state, objects);
}
BENCHMARK(BM_LoadSceneFileFirstRead)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same scene's teardown: every component's onDisable and onDestroy, then
// every object deleted, as when the scene is switched away from. The time
// per object should not grow with the object count either.
void BM_UnloadScene(benchmark::State& state) {
  BenchFiles files(static_cast<int>(state.range(0)));
  Store store;
  EngineConfig cfg;
  cfg.assetsDir = files.dir.string();
  Engine engine(cfg, store);
  engine.log().setQuiet(true);
  size_t objects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = loadBig(state, engine, files.scenePath);
    if (!scene) break;
    objects = scene->objects().size();
    state.ResumeTiming();
    scene.reset();
  }
  setCounters(state, objects);
}
BENCHMARK(BM_UnloadScene)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The game's own scenes, loaded and woken as a scene switch does: three
// delivery levels and the idle maps. Argument 0 loads the same scene again
// and again (a level restarted); 1 bakes other roads between the loads, so
// every load finds its roads as the first load of a session does.
const char* const kAssetScenes[] = {"delivery_level1", "delivery_level10", "delivery_level19",
                                    "idle_map1",       "idle_map2",        "idle_map3"};

void BM_LoadAssetScene(benchmark::State& state) {
  registerGameComponents();
  const std::string name = kAssetScenes[state.range(0)];
  const bool cold = state.range(1) != 0;
  state.SetLabel(name + (cold ? " roads unbaked" : " again"));
  Store store;
  EngineConfig cfg;
  cfg.assetsDir = std::string(HAUL_SOURCE_DIR) + "/assets";
  Engine engine(cfg, store);
  engine.log().setQuiet(true);
  const std::string path = cfg.assetsDir + "/scenes/" + name + ".json";
  int round = 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      Scene other(engine, "other", 0);
      for (int i = 0; i < 16; ++i)
        other.createObject("road").addComponent<RoadPath>().setAnchors(
            {{0, 0, 0}, {static_cast<float>(round), 0, 50}, {0, 0, static_cast<float>(100 + i)}});
      ++round;
      state.ResumeTiming();
    }
    auto scene = loadBig(state, engine, path);
    if (!scene) break;
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadAssetScene)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 0}})->Unit(benchmark::kMillisecond)->MinTime(0.3);

// A prefab cloned at run time, as the traffic spawners clone an ambient car:
// the copy made, woken, then destroyed at the end of its frame.
void BM_CloneAmbientCar(benchmark::State& state) {
  registerGameComponents();
  Store store;
  EngineConfig cfg;
  cfg.assetsDir = std::string(HAUL_SOURCE_DIR) + "/assets";
  Engine engine(cfg, store);
  engine.log().setQuiet(true);
  std::vector<std::string> problems;
  SceneObject* car = engine.assets().prefab("ambient_car", problems);
  if (!car) {
    state.SkipWithError("no ambient_car prefab");
    return;
  }
  engine.setActiveScene(std::make_unique<Scene>(engine, "street", 0));
  Scene& street = *engine.activeScene();
  float x = 0;
  for (auto _ : state) {
    SceneObject& copy = street.instantiate(*car, Vec3{x, 0, 0}, Quat{});
    benchmark::DoNotOptimize(&copy);
    state.PauseTiming();
    street.destroy(copy);
    street.flushDestroyed();
    x = x > 100 ? 0 : x + 1;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CloneAmbientCar)->Unit(benchmark::kMicrosecond);

// A road's edit handlers removed one by one in the order they were added, as
// the followers of a road do when their scene goes.
void BM_PathHandlersRemoveAll(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  std::vector<PathChangeNotifier::HandlerId> ids(count);
  int calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PathChangeNotifier n;
    for (auto& id : ids) id = n.add([&calls] { ++calls; });
    state.ResumeTiming();
    for (auto id : ids) n.remove(id);
    benchmark::DoNotOptimize(n.size());
  }
  state.counters["per_handler"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PathHandlersRemoveAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
