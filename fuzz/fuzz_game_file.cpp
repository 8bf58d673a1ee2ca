// libFuzzer target: arbitrary bytes as a game file (the build list),
// checked against the real assets.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame/engine.h"
#include "platform/scenefile/asset_library.h"
#include "platform/scenefile/scene_loader.h"
#include "platform/store/store.h"
#include "platform/util/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once and never destroyed (its teardown at exit would race the
  // platform's own static tables).
  static haul::Engine& engine =
      *new haul::Engine(haul::EngineConfig{"delivery", HAUL_SOURCE_DIR "/assets"}, *new haul::Store());
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> problems;
  nlohmann::json j = haul::parseJsonText(text, "fuzz-game.json", problems);
  if (!problems.empty()) return 0;
  haul::GameInfo info;
  engine.assets().loadGameDocument(j, "fuzz-game.json", info, problems);
  return 0;
}
