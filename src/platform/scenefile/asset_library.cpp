// Asset locations, game files and the prefab template cache.
#include "platform/scenefile/asset_library.h"

#include <algorithm>
#include <filesystem>

#include "platform/object/scene.h"
#include "platform/scenefile/scene_loader.h"

namespace haul {
namespace fs = std::filesystem;

AssetLibrary::AssetLibrary(Engine& engine, std::string dir)
    : engine_(engine), dir_(std::move(dir)), templates_(std::make_unique<Scene>(engine, "templates", -1, true)) {}

AssetLibrary::~AssetLibrary() = default;

SceneObject* AssetLibrary::prefab(const std::string& name, std::vector<std::string>& problems) {
  auto it = prefabs_.find(name);
  if (it != prefabs_.end()) return it->second;
  std::string path = prefabPath(name);
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
    problems.push_back(path + ": not a prefab name");
    return nullptr;
  }
  if (std::find(loading_.begin(), loading_.end(), name) != loading_.end()) {
    problems.push_back(path + ": /: the prefab contains itself");
    return nullptr;
  }
  if (!fs::exists(path)) {
    problems.push_back(path + ": no such prefab file");
    return nullptr;
  }
  loading_.push_back(name);
  SceneObject* root = loadPrefabFile(path, *templates_, *this, problems);
  loading_.pop_back();
  if (root) prefabs_[name] = root;
  return root;
}

bool AssetLibrary::loadGameFile(const std::string& path, GameInfo& out, std::vector<std::string>& problems) const {
  size_t before = problems.size();
  auto j = readJsonFile(path, problems);
  if (problems.size() > before) return false;
  if (!j.is_object()) {
    problems.push_back(path + ": /: a game file is an object with \"game\" and \"scenes\"");
    return false;
  }
  for (auto& [k, _] : j.items())
    if (k != "game" && k != "scenes" && k != "title" && k != "demo")
      problems.push_back(path + ": /" + k + ": unknown key \"" + k + "\"");
  if (!j.contains("game") || !j["game"].is_string()) problems.push_back(path + ": /game: expected the game's name");
  if (!j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty()) {
    problems.push_back(path + ": /scenes: expected a non-empty array of scene names (the build list)");
    return false;
  }
  out.name = j.value("game", "");
  out.scenes.clear();
  out.demoInput.clear();
  out.demoSeconds = 0;
  if (j.contains("demo")) {
    const auto& d = j["demo"];
    bool inputOk = d.is_object() && d.contains("input") && d["input"].is_string();
    std::string input = inputOk ? d["input"].get<std::string>() : "";
    if (!inputOk || input.empty() || input.front() == '/' || input.find("..") != std::string::npos)
      problems.push_back(path + ": /demo/input: expected the path of an input script under the assets folder");
    else if (!fs::exists(fs::path(path).parent_path().parent_path() / input))
      problems.push_back(path + ": /demo/input: no input script " + input);
    else
      out.demoInput = input;
    if (!d.is_object() || !d.contains("seconds") || !d["seconds"].is_number() || d["seconds"].get<double>() <= 0)
      problems.push_back(path + ": /demo/seconds: expected the seconds of game time the demo plays (above 0)");
    else
      out.demoSeconds = d["seconds"].get<double>();
  }
  for (size_t i = 0; i < j["scenes"].size(); ++i) {
    const auto& s = j["scenes"][i];
    std::string ptr = path + ": /scenes/" + std::to_string(i);
    if (!s.is_string()) {
      problems.push_back(ptr + ": expected a scene name");
      continue;
    }
    std::string name = s.get<std::string>();
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
      problems.push_back(ptr + ": \"" + name + "\" is not a scene name");
      continue;
    }
    if (!fs::exists(scenePath(name))) problems.push_back(ptr + ": no scene file " + scenePath(name));
    out.scenes.push_back(name);
  }
  return problems.size() == before;
}

}  // namespace haul
