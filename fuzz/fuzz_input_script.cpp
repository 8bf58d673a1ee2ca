// libFuzzer target: arbitrary bytes as an input script, parsed and then fed
// frame by frame to a small engine with no scene (a press then finds no
// element and must fail in words).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "platform/frame/engine.h"
#include "platform/store/store.h"
#include "platform/util/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<haul::InputEvent> events;
  std::string problem;
  if (!haul::parseInputScript(text, "fuzz.txt", events, problem)) return 0;
  // Feed only the first few seconds: the point is the player's handling of
  // each event, not long runs.
  // Made once and never destroyed (its teardown at exit would race the
  // platform's own static tables).
  static haul::Engine& engine =
      *new haul::Engine(haul::EngineConfig{"delivery", HAUL_SOURCE_DIR "/assets"}, *new haul::Store());
  haul::InputScriptPlayer player(events);
  for (int frame = 0; frame < 4 && !player.finished(); ++frame) {
    if (!player.feed(engine, problem)) break;
  }
  return 0;
}
