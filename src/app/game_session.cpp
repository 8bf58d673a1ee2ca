// Asset lookup, build-list checks, store opening and the first scene.
#include "app/game_session.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "game/register_game.h"
#include "idle/car_manager.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scenefile/asset_library.h"
#include "platform/scenefile/scene_loader.h"
#include "platform/ui/ui_components.h"
#include "platform/util/file_read.h"
#include "platform/util/log.h"
#include "truck/finish_col.h"

#ifndef HAUL_ASSETS_INSTALL_DIR
// Resolves the assets folder, validates a game's files on throwaway engines, and then builds the
// store and engine that run it. open() and restart() both go through checkBuild() before they
// create an Engine on store_, run beforeFirstScene and load the game with one scene. checkAssets()
// is a separate path that needs no session. Problems are appended to the caller's vector as
// sentences, and the bool results say whether to go on.
#define HAUL_ASSETS_INSTALL_DIR "/usr/local/share/haul/assets"
#endif

namespace haul {
namespace fs = std::filesystem;

// The option and the environment value are returned untested, so a wrong one shows up as a problem
// in open() instead of giving way to a later candidate. An empty HAUL_ASSETS counts as unset.
std::string findAssetsDir(const std::string& fromOption) {
  if (!fromOption.empty()) return fromOption;
  if (const char* env = std::getenv("HAUL_ASSETS"); env && *env) return env;
  std::error_code present;
  if (fs::is_directory("assets", present)) return "assets";
  // Installed: the data folder beside the program's bin folder, wherever the
  // package was installed (a prefix chosen at install time included), then
  // the folder of the configured prefix.
  std::error_code ec;
  // For a program at /opt/haul/bin/haul the two parent steps give /opt/haul, so the folder tried
  // is /opt/haul/share/haul/assets. Where the link cannot be read, `ec` is set and the configured
  // prefix is used.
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

// Success means that this call added no problem: the count is compared with the one at entry, so
// sentences already in the vector do not fail it. `out` is filled once the build list has been
// read, even if a scene then has problems, and stays untouched when loadGame() fails.
bool GameSession::checkBuild(std::vector<std::string>& problems, GameInfo* out) const {
  // A scratch engine, so that a bad file stops things before the player's
  // store or the running scene is touched.
  size_t before = problems.size();
  Store scratchStore;
  Engine scratch(configOf(options_), scratchStore);
  scratch.log().setQuiet(true);
  GameInfo info;
  if (!scratch.assets().loadGame(options_.game, info, problems)) return false;
  std::vector<bool> found(options_.requiredElements.size(), false);
  for (const std::string& name : info.scenes) {
    Scene scene(scratch, name, -1);
    scene.setDeferWake(true);
    LoadReport r = loadSceneFile(scratch.assets().scenePath(name), scene, scratch.assets());
    problems.insert(problems.end(), r.problems.begin(), r.problems.end());
    // `found` is kept across the scenes, so an element needs to be in just one of them. An object
    // with the right id or name but no RectNode does not count.
    for (size_t k = 0; k < found.size(); ++k) {
      const std::string& wanted = options_.requiredElements[k].name;
      for (const auto& o : scene.objects())
        if ((o->fileId() == wanted || o->name() == wanted) && o->getComponent<RectNode>()) found[k] = true;
    }
  }
  for (size_t k = 0; k < found.size(); ++k)
    if (!found[k])
      problems.push_back(options_.requiredElements[k].where + ": no scene of " + options_.game +
                         " has an interface element \"" + escapeForDisplay(options_.requiredElements[k].name) + "\"");
  if (out) *out = info;
  return problems.size() == before;
}

bool GameSession::open(const SessionOptions& options, std::vector<std::string>& problems) {
  registerGameComponents();
  options_ = options;
  std::error_code ec;
  if (!fs::is_directory(options.assetsDir, ec)) {
    problems.push_back(options.assetsDir + ": no assets folder here (use --assets DIR or HAUL_ASSETS)");
    return false;
  }
  if (!assetNameProblem(options.game).empty()) {
    problems.push_back("--game: \"" + escapeForDisplay(options.game) +
                       "\" is not a game name (delivery, idle or walker)");
    return false;
  }
  // Holds the build index, 0 when no scene was given. -1 marks a name, which can be resolved only
  // after the engine has loaded the build list.
  int index = 0;
  if (!options.scene.empty()) {
    const std::string& sc = options.scene;
    if (std::all_of(sc.begin(), sc.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      // Only digits get here, but the number can still be too large for an int: 99999999999 sets
      // `err` and is refused. A scene whose name is all digits can therefore be picked only by its
      // index.
      auto [end, err] = std::from_chars(sc.data(), sc.data() + sc.size(), index);
      if (err != std::errc() || end != sc.data() + sc.size()) {
        problems.push_back("--scene: " + sc + " is not a build index of " + options.game);
        return false;
      }
    } else if (!isValidUtf8(sc)) {
      problems.push_back("--scene: \"" + escapeForDisplay(sc) + "\" is not UTF-8 text");
      return false;
    } else {
      index = -1;  // a name, looked up in the build list below
    }
  }
  if (!checkBuild(problems)) return false;

  store_ = std::make_unique<Store>();
  std::string path = options.storePath;
  // With `fresh` and no path, `path` stays empty and the store is never opened on a file, so the
  // game's default file is left alone.
  if (path.empty() && !options.fresh) path = defaultStorePath(options.game);
  if (!path.empty()) {
    StoreOpenResult r = store_->open(path);
    storeMessage_ = r.message;
    if (!r.ok) {
      problems.push_back(r.message.empty() ? path + ": the store could not be opened" : r.message);
      return false;
    }
    // A named file is emptied before the settings below are applied; the other way round,
    // deleteAll() would remove them too.
    if (options.fresh) {
      store_->deleteAll();
      store_->commit();
    }
  }
  // Applied before beforeFirstScene runs, so a change hook installed there does not hear these
  // settings as events of the run.
  applyStoreSettings(options.storeSettings, *store_);
  store_->commit();
  engine_ = std::make_unique<Engine>(configOf(options), *store_);
  if (options.beforeFirstScene) options.beforeFirstScene(*engine_, *store_);
  engine_->loadApplicationModules();
  if (!engine_->scenes().loadGame(options.game, problems)) return false;
  if (index < 0) {
    index = engine_->scenes().indexOf(options.scene);
    if (index < 0) {
      problems.push_back("--scene: the build list of " + options.game + " has no scene \"" + options.scene + "\"");
      return false;
    }
  }
  return engine_->scenes().loadNow(index, problems);
}

// Needs an earlier open() that got as far as creating the engine; without one it returns false and
// adds no sentence. The index is checked against the build list as the files hold it now, not as
// the running engine loaded it: with three scenes, 0 to 2 are accepted.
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

namespace {

// What the stored "Level" can reach from the last scene of a build list: a
// delivery level below the final one ends at its finish line in Finish, and
// its panel loads the next build index; the first idle road manager moves on
// to the next map from levels 1 and 2. Either needs a scene at the next
// index, or the player is left on a panel that loads nothing.
void checkLevelsReachable(const std::string& path, AssetLibrary& assets, std::vector<std::string>& problems) {
  // Problems from this read go into `ignored`, because the caller comes here only after
  // checkAssetFile() found none in the same file. A list with fewer than two scenes is not
  // examined.
  GameInfo info;
  std::vector<std::string> ignored;
  if (!readGameFile(assets.dir(), path, info, ignored, false) || info.scenes.size() < 2) return;
  const size_t last = info.scenes.size() - 1;
  Scene scratch(assets.templates().engine(), info.scenes[last], static_cast<int>(last));
  scratch.setDeferWake(true);
  if (!loadSceneFile(assets.dir() + "/scenes/" + info.scenes[last] + ".json", scratch, assets).problems.empty()) return;
  const int index = static_cast<int>(last);
  // With three scenes `index` is 2, so a CarManager in the last one is reported as needing build
  // index 3. FinishCol is tested first, so a scene with both gives only the finish-line reason.
  std::string why;
  if (index < FinishCol::kFinalLevel && !scratch.findObjectsOfType<FinishCol>().empty())
    why = "its finish line ends the run in Finish (below level " + std::to_string(FinishCol::kFinalLevel) +
          "), and the finish panel loads the next level";
  else if ((index == 1 || index == 2) && !scratch.findObjectsOfType<CarManager>().empty())
    why = "its road manager's next map loads the next level";
  if (why.empty()) return;
  problems.push_back(path + ": /scenes/" + std::to_string(last) + ": \"" + info.scenes[last] +
                     "\" is the last scene (build index " + std::to_string(index) + "), but " + why + ", build index " +
                     std::to_string(index + 1) + ", which the list does not hold");
}

}  // namespace

// With no files given, the folders are taken in the order games, prefabs, scenes and the names
// sorted within each, so the report does not depend on directory order. Given files keep the
// caller's order. `checked` also counts files that turn out to be missing.
std::vector<std::string> checkAssets(const std::string& assetsDir, const std::vector<std::string>& files,
                                     int& checked) {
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
      std::error_code ec;
      // A missing folder is no problem by itself; only finding no file in all three is reported.
      if (!fs::is_directory(dir, ec)) continue;
      std::vector<std::string> found;
      fs::directory_iterator it(dir, ec), end;
      if (ec) problems.push_back(dir.string() + ": the folder cannot be read (" + ec.message() + ")");
      for (; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") found.push_back(it->path().string());
      std::sort(found.begin(), found.end());
      list.insert(list.end(), found.begin(), found.end());
    }
    if (list.empty()) problems.push_back(assetsDir + ": no game, scene or prefab files found");
  }
  checked = 0;
  for (const std::string& f : list) {
    ++checked;
    std::error_code ec;
    if (!fs::exists(f, ec) && !ec) {
      problems.push_back(f + ": no such file");
      continue;
    }
    LoadReport r = checkAssetFile(f, engine.assets());
    problems.insert(problems.end(), r.problems.begin(), r.problems.end());
    // The reachability check loads a scene, so it runs only for a game file without problems. The
    // parent folder must be named "games"; a bare file name has no parent folder and is not
    // tested.
    if (r.problems.empty() && fs::path(f).parent_path().filename() == "games")
      checkLevelsReachable(f, engine.assets(), problems);
  }
  return problems;
}

}  // namespace haul
