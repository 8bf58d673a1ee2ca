// The desktop player without its window: the game session, the game clock
// in whole frames, scripted input, the recording, the asset watch and
// level jumps. The window feeds the engine's Input and calls advance() once
// per displayed frame; tests drive it the same way with made-up frame times.
//
// The game clock: every game frame is `step()` long (1/60 s, or --fixed-dt).
// A displayed frame of any length runs as many whole game frames as fit in
// the time that has passed (a displayed frame counts for at most 1/3 s), so
// a session is a sequence of equal frames whatever the display did, and its
// recording replays exactly under `haul sim` at the same step.
//
// A reload (a watched file changed) and a level jump start the game again
// at a scene on the same store, as a launch with --scene would: a new
// engine, a game clock from 0, and a recording that starts over there.
#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/asset_watcher.h"
#include "app/event_log.h"
#include "app/game_session.h"
#include "app/input_script.h"
#include "app/session_recorder.h"

namespace haul {

struct PlaySessionOptions {
  SessionOptions session;
  double fixedDt = 0;              // above 0: each displayed frame runs one game frame of this length
  std::vector<InputEvent> script;  // --input, fed on the game clock
  std::string recordPath;          // --record: where finish() writes the recording
  bool watchAssets = false;        // --watch-assets
  double watchInterval = 0.25;     // wall seconds between looks at the files
  bool collectEvents = false;      // keep the report's event list (tests)
};

class PlaySession {
 public:
  static constexpr double kStep = 1.0 / 60.0;
  static constexpr double kLongestFrame = 1.0 / 3.0;

  // Notices (reloads, problems with watched files) go to `notices`.
  explicit PlaySession(std::ostream& notices) : notices_(notices) {}
  PlaySession(const PlaySession&) = delete;
  PlaySession& operator=(const PlaySession&) = delete;

  bool open(const PlaySessionOptions& options, std::vector<std::string>& problems);

  // One displayed frame that took `wallSeconds`: runs the game frames due.
  // Returns how many ran.
  int advance(double wallSeconds);
  // Looks at the watched files when a look is due at wall time `wallNow`
  // (seconds on any steady clock); a change that checks reloads the running
  // scene, one that does not is reported and the scene runs on.
  void watchTick(double wallNow);
  // Starts the game again at a scene of the build list (the inspector's
  // level picker). False when it cannot; the reason is in notice().
  bool loadLevel(int buildIndex);

  // The engine changes on a reload or a level jump: look it up each frame.
  Engine& engine() { return game_.engine(); }
  Store& store() { return game_.store(); }
  const std::string& storeMessage() const { return game_.storeMessage(); }
  double step() const { return options_.fixedDt > 0 ? options_.fixedDt : kStep; }
  // Game frames run since the (re)start.
  long frames() const { return frames_; }
  // The one-sentence problem to show on screen; empty when all is well.
  const std::string& notice() const { return notice_; }
  // A --input script that named an element not on screen stops feeding.
  const std::string& scriptProblem() const { return scriptProblem_; }
  const nlohmann::json& events() const { return log_.events(); }
  const SessionRecorder& recorder() const { return recorder_; }
  int reloads() const { return reloads_; }

  // Saves the store and writes the recording. False with one sentence.
  bool finish(std::string& problem);

 private:
  void hook(Engine& engine, Store& store);
  void started();
  bool restartAt(int buildIndex, std::vector<std::string>& problems);
  void runFrame(double dt);

  std::ostream& notices_;
  PlaySessionOptions options_;
  GameSession game_;
  SessionEventLog log_;
  SessionRecorder recorder_;
  AssetWatcher watcher_;
  InputScriptPlayer script_;
  std::map<std::string, StoreValue> storeAtStart_;
  std::string notice_, scriptProblem_;
  double owed_ = 0;  // wall time not yet run as game frames
  double lastLook_ = -1e9;
  long frames_ = 0;
  int reloads_ = 0;
  int scene_ = 0;  // the scene the game (re)started at
};

}  // namespace haul
