// Writes a played session's input back out as an input script that
// `haul sim` replays: each event keeps the game time of the frame it was fed
// before, and a comment header names the game, the starting scene and the
// store at the start, with the command that replays it.
//
// The game clock of a recorded session runs in whole frames of one length
// (the desktop session driver sees to that), so a replay at that fixed step
// feeds every event before the very frame it was fed before when played,
// and the replay is exact: same scenes, store and events.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/store/store.h"

namespace haul {

struct RecordingStart {
  std::string game;
  int sceneIndex = 0;
  std::string sceneName;
  std::map<std::string, StoreValue> store;  // the whole store before the scene loaded
  double step = 1.0 / 60.0;                 // the frame length
  bool defaultStep = true;                  // the replay needs no --dt
  uint64_t seed = 1;
};

class SessionRecorder {
 public:
  // Starts a new recording (what was recorded before is dropped).
  void begin(const RecordingStart& start);
  // What a feeder changed; kept until the next frame.
  void feed(const InputFeed& change) { pending_.push_back(change); }
  // Writes what was fed since the last frame as events at `gameTime`, the
  // game clock before the frame they are fed to. Call before every frame.
  void beforeFrame(double gameTime);
  // The script: header, events and the replay command naming `scriptPath`.
  std::string text(const std::string& scriptPath) const;
  bool write(const std::string& path, std::string& problem) const;
  bool recording() const { return started_; }
  long frames() const { return frames_; }
  size_t eventCount() const { return lines_.size(); }

 private:
  void line(double t, const std::string& what);

  RecordingStart start_;
  bool started_ = false;
  std::vector<InputFeed> pending_;
  std::vector<std::string> lines_;
  long frames_ = 0;
  bool down_ = false;
  Vec2 pointer_;  // where the feeders last put the pointer
  Vec2 written_;  // where the script has put it so far
};

// The game time as a script writes it: six decimals, rounded down, so that
// the event is due in the same frame when the script is read back.
std::string formatScriptTime(double t);

}  // namespace haul
