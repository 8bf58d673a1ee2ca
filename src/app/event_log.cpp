// Store, sound, log and scene events of a run.
#include "app/event_log.h"

#include "platform/audio/audio_system.h"
#include "platform/frame/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/util/log.h"

namespace haul {

using Json = nlohmann::json;

// Turns callbacks from the store, the audio system, the log and the scene manager into entries of
// one JSON array, in the order they fire, each stamped with the clock_ last given to setClock().
// The lambdas hold `this`, so the log must outlive the store and the engine, or at least their
// last callback.
void SessionEventLog::attach(Engine& engine, Store& store) {
  store.onChange = [this](const std::string& key, const StoreValue& v) {
    Json e = {{"t", clock_}, {"kind", "store"}, {"key", key}};
    if (v.kind == StoreValue::Kind::Int)
      e["int"] = v.i;
    else
      e["float"] = v.f;
    events_.push_back(std::move(e));
  };
  engine.audio().onPlay = [this](const SoundEvent& s) {
    events_.push_back({{"t", clock_}, {"kind", "sound"}, {"clip", s.clip}, {"volume", s.volume}});
  };
  engine.log().sink = [this](Log::Level level, const std::string& line) {
    Json e = {{"t", clock_}, {"kind", "log"}, {"text", line}};
    if (level == Log::Level::Warn) e["level"] = "warning";
    if (level == Log::Level::Error) e["level"] = "error";
    events_.push_back(std::move(e));
  };
  // Adds no entry to the list. The member is read when a load fails, so it may be set after
  // attach().
  engine.scenes().onLoadFailed = [this](const std::vector<std::string>& ps) {
    if (onLoadFailed) onLoadFailed(ps);
  };
  engine.scenes().onSceneActivated = [this](int index, const std::string& name) {
    events_.push_back({{"t", clock_}, {"kind", "scene"}, {"index", index}, {"name", name}});
  };
}

}  // namespace haul
