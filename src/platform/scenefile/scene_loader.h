// Scene and prefab files (JSON) into scene objects.
//
// A file is checked whole before any of it is used: the loader builds into
// a scene that is not active yet and returns every problem it finds as
// "file: /json/pointer: what is wrong". On any problem the caller discards
// the scene.
//
// Scene file:  {"name": "Level1" (optional), "objects": [OBJECT, ...]}
// Prefab file: {"objects": [OBJECT, ...]} — the first object is the root,
//              every other object sits below it.
// OBJECT:
//   "id"        unique in the file (required)
//   "name"      default: the id;   "tag" default "Untagged";  "layer" 0..31
//   "active"    default true
//   "position", "rotation" (Euler degrees), "scale" (array or one number)
//   "parent"    id of an object earlier or later in the file; or nest
//   "children"  [OBJECT, ...]
//   "components" [{"type": T, "enabled": true, "fields": {name: value}}]
//   "prefab"    NAME: instance assets/prefabs/NAME.json here; its objects
//               get ids "ID/childId" and may be changed with
//   "overrides" {"childId" or "": {"name", "tag", "active", "position",
//                "rotation", "scale", "components": {T: {field: value}}}}
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace haul {

class Scene;
class AssetLibrary;
class SceneObject;
class JsonDoc;
class JsonValue;

struct LoadReport {
  std::vector<std::string> problems;
  bool ok() const { return problems.empty(); }
};

// Limits that keep a hostile file from exhausting the stack or memory: JSON
// nested deeper than kMaxJsonDepth is refused before it is parsed; objects
// (children, parents, prefab instances and the prefabs inside them) sit at
// most kMaxObjectDepth levels deep; one file makes at most kMaxFileObjects
// objects; prefabs nest inside each other at most kMaxPrefabNesting deep.
inline constexpr int kMaxJsonDepth = 128;
inline constexpr int kMaxObjectDepth = 32;
inline constexpr size_t kMaxFileObjects = 50000;
inline constexpr size_t kMaxPrefabNesting = 16;

// Reads a JSON file (a regular file of at most kMaxAssetFileBytes); on
// failure appends "file: line L, column C: ..." (or "file: cannot be read
// (why)") and returns a null value.
nlohmann::json readJsonFile(const std::string& path, std::vector<std::string>& problems);
// The same for text already in memory; `path` names it in problems.
nlohmann::json parseJsonText(const std::string& text, const std::string& path, std::vector<std::string>& problems);

// The same into the loader's compact document (see json_doc.h), which is
// what scene and prefab files are read into: the same text is accepted and
// the same problems are said as by readJsonFile / parseJsonText.
bool readJsonDoc(const std::string& path, JsonDoc& doc, std::vector<std::string>& problems);
bool parseJsonDoc(std::string text, const std::string& path, JsonDoc& doc, std::vector<std::string>& problems);

// Fills `scene` (created with wake deferred) from a scene file.
LoadReport loadSceneFile(const std::string& path, Scene& scene, AssetLibrary& assets);

// Loads a prefab file into the template scene; returns its root or nullptr.
SceneObject* loadPrefabFile(const std::string& path, Scene& templates, AssetLibrary& assets,
                            std::vector<std::string>& problems);

// The same for a document already parsed (`path` names it in problems).
LoadReport loadSceneDocument(const nlohmann::json& j, const std::string& path, Scene& scene, AssetLibrary& assets);
SceneObject* loadPrefabDocument(const nlohmann::json& j, const std::string& path, Scene& templates,
                                AssetLibrary& assets, std::vector<std::string>& problems);
LoadReport loadSceneDocument(const JsonValue& j, const std::string& path, Scene& scene, AssetLibrary& assets);
SceneObject* loadPrefabDocument(const JsonValue& j, const std::string& path, Scene& templates, AssetLibrary& assets,
                                std::vector<std::string>& problems);

// Validates a file of any kind (game, scene or prefab, told apart by folder
// or content) without keeping anything.
LoadReport checkAssetFile(const std::string& path, AssetLibrary& assets);

}  // namespace haul
