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
  return readGameFile(dir_, path, out, problems, false);
}

bool readGameFile(const std::string& assetsDir, const std::string& path, GameInfo& out, std::vector<std::string>& problems,
                  bool demoMustExist) {
  auto scenePath = [&](const std::string& scene) { return assetsDir + "/scenes/" + scene + ".json"; };
  size_t before = problems.size();
  auto j = readJsonFile(path, problems);
  if (problems.size() > before) return false;
  if (!j.is_object()) {
    problems.push_back(path + ": /: a game file is an object with \"game\" and \"scenes\"");
    return false;
  }
  for (auto& [k, _] : j.items())
    if (k != "game" && k != "scenes" && k != "title" && k != "demo") problems.push_back(path + ": /" + k + ": unknown key \"" + k + "\"");
  if (!j.contains("game") || !j["game"].is_string()) problems.push_back(path + ": /game: expected the game's name");
  if (!j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty()) {
    problems.push_back(path + ": /scenes: expected a non-empty array of scene names (the build list)");
    return false;
  }
  out.name = j.value("game", "");
  out.demoInput.clear();
  out.demoSeconds = 0;
  if (j.contains("demo")) {
    const auto& d = j["demo"];
    const std::string ptr = path + ": /demo";
    if (!d.is_object()) {
      problems.push_back(ptr + ": expected an object with \"input\" and \"seconds\"");
    } else {
      for (auto& [k, _] : d.items())
        if (k != "input" && k != "seconds") problems.push_back(ptr + "/" + k + ": unknown key \"" + k + "\"");
      std::string in = d.contains("input") && d["input"].is_string() ? d["input"].get<std::string>() : "";
      if (in.empty() || in.find('/') != std::string::npos || in.find("..") != std::string::npos)
        problems.push_back(ptr + "/input: expected the name of a file in demos/");
      else if (demoMustExist && !fs::exists(assetsDir + "/demos/" + in))
        problems.push_back(ptr + "/input: no demo file " + assetsDir + "/demos/" + in);
      if (!d.contains("seconds") || !d["seconds"].is_number() || d["seconds"].get<double>() <= 0)
        problems.push_back(ptr + "/seconds: expected the demo's length in seconds of game time (above 0)");
      out.demoInput = in;
      out.demoSeconds = d.value("seconds", 0.0);
    }
  }
  out.scenes.clear();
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
