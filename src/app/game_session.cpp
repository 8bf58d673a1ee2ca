// Asset lookup, build-list checks, store opening and the first scene.
#include "app/game_session.h"

#include <cstdlib>
#include <filesystem>

#include "game/register_game.h"
#include "platform/scene/scene_manager.h"
#include "platform/scenefile/asset_library.h"
#include "platform/scenefile/scene_loader.h"
#include "platform/util/log.h"
#include <algorithm>

#ifndef HAUL_ASSETS_INSTALL_DIR
#define HAUL_ASSETS_INSTALL_DIR "/usr/local/share/haul/assets"
#endif

namespace haul {
namespace fs = std::filesystem;

std::string findAssetsDir(const std::string& fromOption) {
  if (!fromOption.empty()) return fromOption;
  if (const char* env = std::getenv("HAUL_ASSETS"); env && *env) return env;
  if (fs::is_directory("assets")) return "assets";
  // Installed: the data folder beside the program's bin folder, wherever the
  // package was installed (a prefix chosen at install time included), then
  // the folder of the configured prefix.
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path beside = exe.parent_path().parent_path() / "share" / "haul" / "assets";
    if (fs::is_directory(beside, ec)) return beside.string();
  }
  return HAUL_ASSETS_INSTALL_DIR;
}

namespace {

EngineConfig configOf(const SessionOptions& options) {
  EngineConfig config;
  config.game = options.game;
  config.assetsDir = options.assetsDir;
  config.seed = options.seed;
  return config;
}

}  // namespace

bool GameSession::checkBuild(std::vector<std::string>& problems, GameInfo* out) const {
  // A scratch engine, so that a bad file stops things before the player's
  // store or the running scene is touched.
  size_t before = problems.size();
  Store scratchStore;
  Engine scratch(configOf(options_), scratchStore);
  scratch.log().setQuiet(true);
  GameInfo info;
  if (!scratch.assets().loadGame(options_.game, info, problems)) return false;
  for (const std::string& name : info.scenes) {
    LoadReport r = checkAssetFile(scratch.assets().scenePath(name), scratch.assets());
    problems.insert(problems.end(), r.problems.begin(), r.problems.end());
  }
  if (out) *out = info;
  return problems.size() == before;
}

bool GameSession::open(const SessionOptions& options, std::vector<std::string>& problems) {
  registerGameComponents();
  options_ = options;
  if (!fs::is_directory(options.assetsDir)) {
    problems.push_back(options.assetsDir + ": no assets folder here (use --assets DIR or HAUL_ASSETS)");
    return false;
  }
  if (options.game.empty() || options.game.find('/') != std::string::npos || options.game.find("..") != std::string::npos) {
    problems.push_back("--game: \"" + options.game + "\" is not a game name (delivery, idle or walker)");
    return false;
  }
  if (!checkBuild(problems)) return false;

  store_ = std::make_unique<Store>();
  std::string path = options.storePath;
  if (path.empty() && !options.fresh) path = defaultStorePath(options.game);
  if (!path.empty()) {
    StoreOpenResult r = store_->open(path);
    storeMessage_ = r.message;
    if (!r.ok) {
      problems.push_back(r.message.empty() ? path + ": the store could not be opened" : r.message);
      return false;
    }
    if (options.fresh) {
      store_->deleteAll();
      store_->commit();
    }
  }
  applyStoreSettings(options.storeSettings, *store_);
  store_->commit();
  engine_ = std::make_unique<Engine>(configOf(options), *store_);
  if (options.beforeFirstScene) options.beforeFirstScene(*engine_, *store_);
  if (!engine_->scenes().loadGame(options.game, problems)) return false;
  int index = 0;
  if (!options.scene.empty()) {
    char* end = nullptr;
    long v = std::strtol(options.scene.c_str(), &end, 10);
    if (end && *end == '\0') {
      index = static_cast<int>(v);
    } else {
      index = engine_->scenes().indexOf(options.scene);
      if (index < 0) {
        problems.push_back("--scene: the build list of " + options.game + " has no scene \"" + options.scene + "\"");
        return false;
      }
    }
  }
  return engine_->scenes().loadNow(index, problems);
}

bool GameSession::restart(int buildIndex, std::vector<std::string>& problems) {
  GameInfo info;
  if (!engine_ || !checkBuild(problems, &info)) return false;
  if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= info.scenes.size()) {
    problems.push_back(engine_->assets().gamePath(options_.game) + ": /scenes: the build list has no scene at index " +
                       std::to_string(buildIndex) + " (it holds " + std::to_string(info.scenes.size()) + ")");
    return false;
  }
  store_->commit();
  // The old scene goes first: the new one's managers register as the live
  // instances only once the old ones are gone.
  engine_.reset();
  engine_ = std::make_unique<Engine>(configOf(options_), *store_);
  if (options_.beforeFirstScene) options_.beforeFirstScene(*engine_, *store_);
  if (!engine_->scenes().loadGame(options_.game, problems)) return false;
  return engine_->scenes().loadNow(buildIndex, problems);
}

std::vector<std::string> checkAssets(const std::string& assetsDir, const std::vector<std::string>& files, int& checked) {
  registerGameComponents();
  std::vector<std::string> problems;
  Store store;
  EngineConfig config;
  config.assetsDir = assetsDir;
  Engine engine(config, store);
  engine.log().setQuiet(true);
  std::vector<std::string> list = files;
  if (list.empty()) {
    for (const char* folder : {"games", "prefabs", "scenes"}) {
      fs::path dir = fs::path(assetsDir) / folder;
      if (!fs::is_directory(dir)) continue;
      std::vector<std::string> found;
      for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".json") found.push_back(e.path().string());
      std::sort(found.begin(), found.end());
      list.insert(list.end(), found.begin(), found.end());
    }
    if (list.empty()) problems.push_back(assetsDir + ": no game, scene or prefab files found");
  }
  checked = 0;
  for (const std::string& f : list) {
    ++checked;
    if (!fs::exists(f)) {
      problems.push_back(f + ": no such file");
      continue;
    }
    LoadReport r = checkAssetFile(f, engine.assets());
    problems.insert(problems.end(), r.problems.begin(), r.problems.end());
  }
  return problems;
}

}  // namespace haul
