// Scene file load of a generated scene of 2,000 and of 20,000 objects: read,
// parse, check, build and wake (prefab instances with overrides among them).
// The time per object should not grow with the object count.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/frame/engine.h"
#include "platform/object/component_type.h"
#include "platform/object/scene.h"
#include "platform/register_platform.h"
#include "platform/scenefile/asset_library.h"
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

void BM_LoadSceneFile(benchmark::State& state) {
  registerPlatformComponents();
  BenchPart::staticType();
  fs::path dir = fs::temp_directory_path() / ("haul_scene_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir / "prefabs");
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "prefabs" / "benchcrate.json") << kPrefab;
  std::string scenePath = (dir / "scenes" / "big.json").string();
  const int total = static_cast<int>(state.range(0));
  std::ofstream(scenePath) << makeScene(total * 7 / 10, total / 10);

  Store store;
  EngineConfig cfg;
  cfg.assetsDir = dir.string();
  Engine engine(cfg, store);
  engine.log().setQuiet(true);
  size_t objects = 0;
  for (auto _ : state) {
    auto scene = std::make_unique<Scene>(engine, "big", 0);
    scene->setDeferWake(true);
    LoadReport r = loadSceneFile(scenePath, *scene, engine.assets());
    if (!r.ok()) {
      state.SkipWithError(r.problems.front().c_str());
      break;
    }
    scene->wakeAll();
    objects = scene->objects().size();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  fs::remove_all(dir);
}
BENCHMARK(BM_LoadSceneFile)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace haul

BENCHMARK_MAIN();
