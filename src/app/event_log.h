// The events of a run as the headless report lists them: store changes,
// sounds, log lines and scene switches, each stamped with the game clock of
// the frame they happened in. The headless runner and the desktop session
// driver collect them the same way, so their lists can be compared.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace haul {

class Engine;
class Store;

class SessionEventLog {
 public:
  // Hooks the store's changes, the engine's sounds, log lines and scene
  // reports (sounds still queue for a player to drain).
  void attach(Engine& engine, Store& store);
  // The stamp of what happens from now on (the end time of the next frame).
  void setClock(double t) { clock_ = t; }
  const nlohmann::json& events() const { return events_; }
  void clear() { events_ = nlohmann::json::array(); }
  // Told of scene files that fail to load mid-run, one sentence each.
  std::function<void(const std::vector<std::string>&)> onLoadFailed;

 private:
  nlohmann::json events_ = nlohmann::json::array();
  double clock_ = 0;
};

}  // namespace haul
