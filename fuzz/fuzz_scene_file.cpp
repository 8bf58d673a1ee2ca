// libFuzzer target: arbitrary bytes as a scene file and as a prefab file,
// loaded against the real assets (so prefab names in the input reach real
// prefabs). A finding is a crash, a sanitizer report, a hang or a leak, or
// the loader's own JSON reader disagreeing with nlohmann's parser (another
// document, or other problems).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/register_game.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/scenefile/asset_library.h"
#include "platform/scenefile/json_doc.h"
#include "platform/scenefile/scene_loader.h"
#include "platform/store/store.h"
#include "platform/util/log.h"

namespace {

// Made once and never destroyed: the engine outlives every input, and its
// teardown at exit would race the platform's own static tables.
haul::Engine& engine() {
  static haul::Engine* e = [] {
    haul::registerGameComponents();
    auto* store = new haul::Store();
    auto* made = new haul::Engine(haul::EngineConfig{"delivery", HAUL_SOURCE_DIR "/assets"}, *store);
    made->log().setQuiet(true);
    return made;
  }();
  return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  haul::Engine& e = engine();
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> problems;
  nlohmann::json j = haul::parseJsonText(text, "fuzz.json", problems);
  haul::JsonDoc doc;
  std::vector<std::string> docProblems;
  const bool docOk = haul::parseJsonDoc(text, "fuzz.json", doc, docProblems);
  if (docProblems != problems || docOk != problems.empty()) __builtin_trap();
  if (docOk && doc.root().toJson().dump() != j.dump()) __builtin_trap();
  if (!problems.empty()) return 0;
  {
    haul::Scene scene(e, "fuzz", -1);
    scene.setDeferWake(true);
    haul::loadSceneDocument(doc.root(), "fuzz.json", scene, e.assets());
  }
  {
    haul::Scene templates(e, "fuzz-templates", -1, true);
    haul::loadPrefabDocument(j, "fuzz-prefab.json", templates, e.assets(), problems);
  }
  return 0;
}
