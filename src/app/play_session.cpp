// The windowless core of the desktop player.
#include "app/play_session.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "platform/frame/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/scenefile/asset_library.h"

namespace haul {

// Plays the game in whole frames of one length and ties input, recording, event log and file watch
// to them. open() comes first: it sets hook() to run before the first scene loads, opens the game,
// then lets started() reset the frame count and begin a recording if a path is set. After that
// advance() turns wall time into runFrame() calls, while watchTick() and loadLevel() both start
// the game again through restartAt(). Restart problems go to the notice stream, with the first one
// kept in notice_ for the screen.
bool PlaySession::open(const PlaySessionOptions& options, std::vector<std::string>& problems) {
  options_ = options;
  script_ = InputScriptPlayer(options_.script);
  SessionOptions session = options_.session;
  session.beforeFirstScene = [this](Engine& engine, Store& store) { hook(engine, store); };
  if (!game_.open(session, problems)) return false;
  started();
  if (options_.watchAssets) watcher_.watch(options_.session.assetsDir, options_.session.game);
  return true;
}

void PlaySession::hook(Engine& engine, Store& store) {
  // Taken before a scene can write to the store, so the recording's header lists the values a
  // replay must start from.
  storeAtStart_ = store.all();
  if (options_.collectEvents) {
    log_.clear();
    log_.attach(engine, store);
  }
  engine.input().onFeed = [this](const InputFeed& change) {
    if (recorder_.recording()) recorder_.feed(change);
  };
}

// After a (re)start has loaded its first scene.
void PlaySession::started() {
  frames_ = 0;
  owed_ = 0;
  scene_ = engine().scenes().activeIndex();
  // Without a record path begin() is not called, so recording() stays false and the callback set
  // in hook() keeps nothing.
  if (options_.recordPath.empty()) return;
  RecordingStart start;
  start.game = options_.session.game;
  start.sceneIndex = scene_;
  start.sceneName = engine().scenes().activeName();
  start.store = storeAtStart_;
  start.step = step();
  start.defaultStep = options_.fixedDt <= 0;
  start.seed = options_.session.seed;
  recorder_.begin(start);
}

int PlaySession::advance(double wallSeconds) {
  if (options_.fixedDt > 0) {
    runFrame(options_.fixedDt);
    return 1;
  }
  // A stall counts as 1/3 s, so at most about 20 frames run to catch up. What does not fill a
  // frame is carried over: 0.04 s runs two frames and leaves about 0.0067 s, and 0.01 s more then
  // makes one. The 1e-9 below keeps rounding from delaying that frame.
  owed_ += std::clamp(wallSeconds, 0.0, kLongestFrame);
  int n = 0;
  while (owed_ + 1e-9 >= kStep) {
    owed_ -= kStep;
    runFrame(kStep);
    ++n;
  }
  return n;
}

void PlaySession::runFrame(double dt) {
  Engine& e = engine();
  if (scriptProblem_.empty()) {
    std::string problem;
    if (!script_.feed(e, problem)) scriptProblem_ = problem;
  }
  // Must follow the script's feed and precede the frame: the events fed so far get the time at
  // which this frame starts.
  recorder_.beforeFrame(e.time());
  // The same stamps as the headless runner's: the end of the frame.
  log_.setClock(static_cast<double>(frames_ + 1) * dt);
  e.frame(static_cast<float>(dt));
  ++frames_;
}

bool PlaySession::restartAt(int buildIndex, std::vector<std::string>& problems) {
  // Asked before the restart, because started() begins a new recording and that clears the event
  // count.
  bool recorded = recorder_.recording() && recorder_.eventCount() > 0;
  if (!game_.restart(buildIndex, problems)) return false;
  started();
  if (recorded) notices_ << "haul: the recording starts again from here\n";
  return true;
}

bool PlaySession::loadLevel(int buildIndex) {
  std::vector<std::string> problems;
  if (!restartAt(buildIndex, problems)) {
    notice_ = problems.empty() ? "scene " + std::to_string(buildIndex) + " could not be loaded" : problems.front();
    for (const std::string& p : problems) notices_ << p << "\n";
    return false;
  }
  notice_.clear();
  notices_ << "haul: playing scene " << buildIndex << " (" << engine().scenes().activeName() << ")\n";
  return true;
}

void PlaySession::watchTick(double wallNow) {
  if (!options_.watchAssets || wallNow - lastLook_ < options_.watchInterval) return;
  lastLook_ = wallNow;
  std::vector<std::string> changed = watcher_.poll();
  if (changed.empty()) return;
  std::vector<std::string> problems;
  // The files are checked while the old scene still runs, so a half-edited file costs a notice and
  // not the session.
  if (!game_.checkBuild(problems)) {
    notice_ = problems.front();
    for (const std::string& p : problems) notices_ << p << "\n";
    notices_ << "haul: the running scene is kept until the files check\n";
    return;
  }
  notice_.clear();
  // Only what the running scene is made of reloads it: the game file, its
  // own scene file, or a prefab (any scene may use one).
  int index = engine().scenes().activeIndex();
  // With no active scene, fall back to the one the game last started at.
  if (index < 0) index = scene_;
  std::string name = engine().scenes().activeName();
  auto same = [](const std::string& a, const std::string& b) {
    return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
  };
  std::string ownFile = engine().assets().scenePath(name);
  bool affects = name.empty();
  for (const std::string& f : changed)
    if (same(f, watcher_.gameFile()) || same(f, ownFile) ||
        std::filesystem::path(f).parent_path().filename() == "prefabs")
      affects = true;
  if (!affects) return;
  if (!restartAt(index, problems)) {
    notice_ = problems.empty() ? "scene " + std::to_string(index) + " could not be reloaded" : problems.front();
    for (const std::string& p : problems) notices_ << p << "\n";
    return;
  }
  ++reloads_;
  notices_ << "haul: reloaded scene " << index << " (" << engine().scenes().activeName() << ")\n";
}

bool PlaySession::finish(std::string& problem) {
  store().commit();
  if (options_.recordPath.empty()) return true;
  if (!recorder_.write(options_.recordPath, problem)) return false;
  notices_ << "haul: recorded " << recorder_.eventCount() << " events over " << recorder_.frames() << " frames to "
           << options_.recordPath << "\n";
  return true;
}

}  // namespace haul
