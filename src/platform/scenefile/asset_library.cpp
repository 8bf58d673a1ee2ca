// Asset locations, game files and the prefab template cache.
#include "platform/scenefile/asset_library.h"

#include <algorithm>
#include <filesystem>

#include "platform/object/scene.h"
#include "platform/scenefile/json_doc.h"
#include "platform/scenefile/kept_docs.h"
#include "platform/scenefile/scene_loader.h"
#include "platform/util/file_read.h"

namespace haul {
namespace fs = std::filesystem;

// Checks asset names, reads game files into a GameInfo, and keeps prefab templates for reuse. A
// prefab is looked up by name, checked against the files it was made from, and loaded into the
// template scene when it is new or out of date. Two stacks, loading_ and seenBy_, move together
// while prefabs load inside one another, so that cycles are found and an outer prefab learns the
// files of its inner ones. Game files go through one shared document check, which appends to the
// caller's problem list and judges success by whether that list grew.
std::string assetNameProblem(const std::string& name) {
  if (std::string p = pathNameProblem(name); !p.empty()) return p;
  if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
    return "a name may not hold \"/\" or \"..\"";
  if (name.size() > 200) return "the name is longer than 200 bytes";
  if (!isValidUtf8(name)) return "the name is not UTF-8 text";
  return "";
}

AssetLibrary::AssetLibrary(Engine& engine, std::string dir)
    : engine_(engine), dir_(std::move(dir)), templates_(std::make_unique<Scene>(engine, "templates", -1, true)) {}

AssetLibrary::~AssetLibrary() = default;

bool AssetLibrary::unchanged(const KeptPrefab& kept) {
  std::vector<std::string> ignored;  // a file that cannot be read now is said by the fresh load
  // Compares document pointers, not contents: the kept document is handed in, and only getting
  // that same one back counts as unchanged.
  for (const FileSeen& f : kept.files)
    if (readKeptJsonDoc(f.first, ignored, f.second) != f.second) return false;
  return true;
}

void AssetLibrary::noteFiles(const std::vector<FileSeen>& files) {
  // Empty when no prefab load is in progress, so there is no outer prefab to tell.
  if (seenBy_.empty()) return;
  std::vector<FileSeen>& into = seenBy_.back();
  // Each path is listed once: if two inner prefabs both contain a third, its file is noted by the
  // first and skipped for the second.
  for (const FileSeen& f : files)
    if (std::none_of(into.begin(), into.end(), [&](const FileSeen& g) { return g.first == f.first; }))
      into.push_back(f);
}

SceneObject* AssetLibrary::prefab(const std::string& name, std::vector<std::string>& problems) {
  auto it = prefabs_.find(name);
  if (it != prefabs_.end()) {
    if (unchanged(it->second)) {
      // A kept template is not loaded again, so the outer prefab must be told of its files here,
      // or it would miss later changes to them.
      noteFiles(it->second.files);
      return it->second.root;
    }
    // Dropped before reloading, so a reload that fails leaves nothing kept under this name.
    prefabs_.erase(it);
  }
  std::string path = prefabPath(name);
  // The name is checked before the path reaches the file system; until then the path serves only
  // the message, escaped because the name may hold odd bytes.
  if (std::string why = assetNameProblem(name); !why.empty()) {
    problems.push_back(escapeForDisplay(path) + ": not a prefab name (" + why + ")");
    return nullptr;
  }
  // An entry enters prefabs_ only once its load has finished, so a prefab met inside itself gets
  // this far. If A holds B and B holds A, loading_ is A, B when A is asked for again.
  if (std::find(loading_.begin(), loading_.end(), name) != loading_.end()) {
    problems.push_back(path + ": /: the prefab contains itself");
    return nullptr;
  }
  if (loading_.size() >= kMaxPrefabNesting) {
    problems.push_back(path + ": /: prefabs nest inside each other more than " + std::to_string(kMaxPrefabNesting) +
                       " deep");
    return nullptr;
  }
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    problems.push_back(path + ": no such prefab file");
    return nullptr;
  }
  // Both stacks are pushed and popped as a pair, keeping seenBy_.back() the file list of the
  // innermost load.
  loading_.push_back(name);
  seenBy_.emplace_back();
  std::shared_ptr<const JsonDoc> doc = readKeptJsonDoc(path, problems);
  SceneObject* root = doc ? loadPrefabDocument(doc->root(), path, *templates_, *this, problems) : nullptr;
  std::vector<FileSeen> files = std::move(seenBy_.back());
  // Popped before noteFiles() below, so that back() is then the outer prefab's list and not this
  // one's.
  seenBy_.pop_back();
  loading_.pop_back();
  if (!root) return nullptr;
  files.insert(files.begin(), {path, doc});
  noteFiles(files);
  prefabs_[name] = {root, std::move(files)};
  return root;
}

bool AssetLibrary::loadGameFile(const std::string& path, GameInfo& out, std::vector<std::string>& problems) const {
  return readGameFile(dir_, path, out, problems, false);
}

bool readGameFile(const std::string& assetsDir, const std::string& path, GameInfo& out,
                  std::vector<std::string>& problems, bool demoMustExist) {
  size_t before = problems.size();
  auto j = readJsonFile(path, problems);
  // The list may already hold problems from earlier work, so only its growth counts as failure.
  if (problems.size() > before) return false;
  return readGameDocument(assetsDir, j, path, out, problems, demoMustExist);
}

bool AssetLibrary::loadGameDocument(const nlohmann::json& j, const std::string& path, GameInfo& out,
                                    std::vector<std::string>& problems) const {
  return readGameDocument(dir_, j, path, out, problems, false);
}

// Gathers as many problems as it can in one pass; only a document that is no object or has no
// usable scene list ends it early. Past that point `out` is filled in even when the result is
// false, so callers must heed the result.
bool readGameDocument(const std::string& assetsDir, const nlohmann::json& j, const std::string& path, GameInfo& out,
                      std::vector<std::string>& problems, bool demoMustExist) {
  auto scenePath = [&](const std::string& scene) { return assetsDir + "/scenes/" + scene + ".json"; };
  size_t before = problems.size();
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
  out.name = j.contains("game") && j["game"].is_string() ? j["game"].get<std::string>() : std::string();
  // Reset first, so a GameInfo used before does not keep the demo of another game.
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
      // A missing or non-text input was turned into an empty string above and is refused here too.
      // The file is looked for only when the name passes.
      if (in.empty() || in.find('/') != std::string::npos || in.find("..") != std::string::npos)
        problems.push_back(ptr + "/input: expected the name of a file in demos/");
      else if (std::error_code ec; demoMustExist && !fs::exists(assetsDir + "/demos/" + in, ec))
        problems.push_back(ptr + "/input: no demo file " + assetsDir + "/demos/" + in);
      if (!d.contains("seconds") || !d["seconds"].is_number() || d["seconds"].get<double>() <= 0)
        problems.push_back(ptr + "/seconds: expected the demo's length in seconds of game time (above 0)");
      out.demoInput = in;
      out.demoSeconds = d.contains("seconds") && d["seconds"].is_number() ? d["seconds"].get<double>() : 0.0;
    }
  }
  out.scenes.clear();
  for (size_t i = 0; i < j["scenes"].size(); ++i) {
    const auto& s = j["scenes"][i];
    // Problems give the place in the file, not in out.scenes: for "a", 5, "b" the 5 is reported as
    // /scenes/1, although "b" then lands at index 1 of the list.
    std::string ptr = path + ": /scenes/" + std::to_string(i);
    if (!s.is_string()) {
      problems.push_back(ptr + ": expected a scene name");
      continue;
    }
    std::string name = s.get<std::string>();
    if (std::string why = assetNameProblem(name); !why.empty()) {
      problems.push_back(ptr + ": \"" + escapeForDisplay(name) + "\" is not a scene name (" + why + ")");
      continue;
    }
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be queried is reported as missing.
    if (!fs::exists(scenePath(name), ec)) problems.push_back(ptr + ": no scene file " + scenePath(name));
    out.scenes.push_back(name);
  }
  return problems.size() == before;
}

}  // namespace haul
