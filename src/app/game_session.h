// What every way of running a game shares: finding the assets, checking the
// game's whole build list before anything runs, opening the store, and the
// engine with its first scene loaded.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/store_setting.h"
#include "platform/frame/engine.h"
#include "platform/scenefile/asset_library.h"
#include "platform/store/store.h"

namespace haul {

// --assets DIR, else $HAUL_ASSETS, else ./assets, else the installed folder.
std::string findAssetsDir(const std::string& fromOption);

struct SessionOptions {
  std::string game;
  std::string assetsDir;
  std::string storePath;  // empty: the game's default file (or memory with fresh)
  bool fresh = false;     // start from an empty store
  uint64_t seed = 1;
  std::string scene;  // build index or name; empty: 0
  // Interface elements that must exist (by id or name) in some scene of the
  // build list, each with the place that names it ("FILE: line N"): checked
  // with the build list, before the store is opened.
  struct RequiredElement {
    std::string name, where;
  };
  std::vector<RequiredElement> requiredElements;
  // Written after the store opens (and after --fresh empties it), before
  // the first scene loads.
  std::vector<StoreSetting> storeSettings;
  // Runs on the engine before its first scene loads (to hook event sinks).
  std::function<void(Engine&, Store&)> beforeFirstScene;
};

class GameSession {
 public:
  // Checks every scene of the build list, then opens the store and loads
  // the first scene. False with one sentence per problem; nothing is
  // written to the store then.
  bool open(const SessionOptions& options, std::vector<std::string>& problems);
  // Checks the build list again and, when it checks, replaces the engine
  // with a new one that starts at `buildIndex` on the same store, as a new
  // launch with --scene would (a fresh game clock; beforeFirstScene runs
  // again). When a file does not check, the running engine is kept and the
  // problems are appended. References to the old engine end either way on
  // success.
  bool restart(int buildIndex, std::vector<std::string>& problems);
  // Checks every scene of the game's build list on a scratch engine.
  // `info` (optional) receives the build list as the files now have it.
  bool checkBuild(std::vector<std::string>& problems, GameInfo* info = nullptr) const;
  Engine& engine() { return *engine_; }
  Store& store() { return *store_; }
  // The message the store gave when it opened (a file kept aside), if any.
  const std::string& storeMessage() const { return storeMessage_; }

 private:
  std::unique_ptr<Store> store_;
  std::unique_ptr<Engine> engine_;
  std::string storeMessage_;
  SessionOptions options_;
};

// Validates files (all assets when `files` is empty). Returns the problems.
std::vector<std::string> checkAssets(const std::string& assetsDir, const std::vector<std::string>& files, int& checked);

}  // namespace haul
