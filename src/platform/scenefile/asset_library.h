// Where assets live and the prefab templates loaded from them.
//
// Prefabs are loaded on first use into the template scene (never woken,
// never updated) and cloned from there. A prefab that fails to load is not
// kept; the problems come back to the caller each time. A kept prefab is
// made again when its file, or the file of a prefab inside it, no longer
// holds the text it was made from (the old template stays where it is:
// clones made at run time may still name it).
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

namespace haul {

class Engine;
class JsonDoc;
class Scene;
class SceneObject;

struct GameInfo {
  std::string name;
  std::vector<std::string> scenes;  // build list: scene file names without .json
  // The headless demo, when the game file names one ("demo": {"input":
  // FILE under demos/, "seconds": game time to play}).
  std::string demoInput;
  double demoSeconds = 0;
  std::string demoPath(const std::string& assetsDir) const { return assetsDir + "/demos/" + demoInput; }
};

// Why `name` cannot name a scene or prefab file (empty, NUL, "/" or "..",
// over-long, not UTF-8); empty when it can.
std::string assetNameProblem(const std::string& name);
// Reads and checks a game file (the build list, and the demo when named);
// false with problems appended. `assetsDir` is where its scenes and demos
// are. The demo file itself must exist only when `demoMustExist` (the
// headless demo is about to play it); loading a game for play does not need it.
bool readGameFile(const std::string& assetsDir, const std::string& path, GameInfo& out,
                  std::vector<std::string>& problems, bool demoMustExist = true);
// The same for a document already parsed (`path` names it in problems).
bool readGameDocument(const std::string& assetsDir, const nlohmann::json& j, const std::string& path, GameInfo& out,
                      std::vector<std::string>& problems, bool demoMustExist = true);

class AssetLibrary {
 public:
  AssetLibrary(Engine& engine, std::string dir);
  ~AssetLibrary();

  const std::string& dir() const { return dir_; }
  std::string gamePath(const std::string& game) const { return dir_ + "/games/" + game + ".json"; }
  std::string scenePath(const std::string& scene) const { return dir_ + "/scenes/" + scene + ".json"; }
  std::string prefabPath(const std::string& prefab) const { return dir_ + "/prefabs/" + prefab + ".json"; }
  std::string soundsDir() const { return dir_ + "/sounds"; }

  // The template root of a prefab, or nullptr with problems appended.
  SceneObject* prefab(const std::string& name, std::vector<std::string>& problems);
  Scene& templates() { return *templates_; }

  // Reads a game file's build list; false with problems appended.
  bool loadGame(const std::string& game, GameInfo& out, std::vector<std::string>& problems) const {
    return loadGameFile(gamePath(game), out, problems);
  }
  bool loadGameFile(const std::string& path, GameInfo& out, std::vector<std::string>& problems) const;
  // The same for a document already parsed (`path` names it in problems).
  bool loadGameDocument(const nlohmann::json& j, const std::string& path, GameInfo& out,
                        std::vector<std::string>& problems) const;

 private:
  Engine& engine_;
  std::string dir_;
  std::unique_ptr<Scene> templates_;
  // A file as it was read for a template: its path and its document.
  using FileSeen = std::pair<std::string, std::shared_ptr<const JsonDoc>>;
  struct KeptPrefab {
    SceneObject* root = nullptr;
    std::vector<FileSeen> files;  // its own file first, then those of the prefabs inside it
  };
  // Whether every file a template was made from still holds that text.
  static bool unchanged(const KeptPrefab& kept);
  // Tells the prefab being loaded (if any) that it was made from `files` too.
  void noteFiles(const std::vector<FileSeen>& files);

  std::map<std::string, KeptPrefab> prefabs_;
  std::vector<std::string> loading_;           // prefabs being loaded (cycle check)
  std::vector<std::vector<FileSeen>> seenBy_;  // beside loading_: the files each one was made from so far
};

}  // namespace haul
