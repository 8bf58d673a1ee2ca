// Loads and checks scene, prefab and game files.
#include "platform/scenefile/scene_loader.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/object/component_type.h"
#include "platform/object/scene.h"
#include "platform/scenefile/asset_library.h"
#include "platform/util/file_read.h"

namespace haul {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Line and column (from 1) of a byte offset into `text`.
std::string lineAndColumn(const std::string& text, size_t at) {
  int line = 1, col = 1;
  for (size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// The offset of the first bracket that opens a level deeper than `limit`, or
// npos. Strings are skipped; the text is not otherwise checked here.
size_t firstTooDeep(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string::npos;
}

// Builds the document like the library's own parser, but keeps the place of
// every error: a number too large for a double comes back as an error with
// its position instead of an exception without one.
class PlacedJsonParser {
 public:
  explicit PlacedJsonParser(Json& root) : dom_(root, false) {}
  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return dom_.start_object(n); }
  bool key(Json::string_t& v) { return dom_.key(v); }
  bool end_object() { return dom_.end_object(); }
  bool start_array(std::size_t n) { return dom_.start_array(n); }
  bool end_array() { return dom_.end_array(); }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    failed = true;
    // A number too large is told at its first digit, other errors where the
    // reading stopped.
    at = std::string(e.what()).find("number overflow") != std::string::npos && token.size() < position
             ? position - token.size() + 1
             : position;
    what = e.what();
    return false;
  }
  bool failed = false;
  size_t at = 0;
  std::string what;

 private:
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
};

}  // namespace

Json parseJsonText(const std::string& text, const std::string& path, std::vector<std::string>& problems) {
  if (size_t deep = firstTooDeep(text, kMaxJsonDepth); deep != std::string::npos) {
    problems.push_back(path + ": " + lineAndColumn(text, deep) + ": nested deeper than " +
                       std::to_string(kMaxJsonDepth) + " levels");
    return nullptr;
  }
  Json root;
  PlacedJsonParser parser(root);
  bool ok = false;
  try {
    ok = Json::sax_parse(text, &parser);
  } catch (const Json::exception& e) {  // the library's parser reports through parse_error; this is a backstop
    parser.failed = true;
    parser.what = e.what();
  }
  if (ok && !parser.failed) return root;
  // nlohmann gives the offset one past the offending byte.
  size_t at = parser.at > 0 ? parser.at - 1 : 0;
  std::string what = parser.what;
  if (auto pos = what.find("syntax error"); pos != std::string::npos) {
    what = what.substr(pos);
  } else if (auto num = what.find("number overflow"); num != std::string::npos) {
    what = what.substr(num) + ", beyond the range of a double";
  } else if (auto close = what.find("] "); close != std::string::npos) {
    what = what.substr(close + 2);
  }
  problems.push_back(path + ": " + lineAndColumn(text, at) + ": not valid JSON (" + escapeForDisplay(what) + ")");
  return nullptr;
}

Json readJsonFile(const std::string& path, std::vector<std::string>& problems) {
  std::string text, why;
  if (!readFileLimited(path, kMaxAssetFileBytes, text, why)) {
    problems.push_back(escapeForDisplay(path) + ": cannot be opened" + (why.empty() ? "" : " (" + why + ")"));
    return nullptr;
  }
  return parseJsonText(text, path, problems);
}

namespace {

std::string escapePointerToken(const std::string& t) {
  std::string out;
  for (char c : t) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

class Loader : public RefResolver {
 public:
  Loader(std::string file, Scene& scene, AssetLibrary& assets, std::vector<std::string>& problems)
      : file_(std::move(file)), scene_(scene), assets_(assets), problems_(problems) {}

  void problem(const std::string& ptr, const std::string& what) {
    problems_.push_back(file_ + ": " + (ptr.empty() ? "/" : ptr) + ": " + what);
  }

  SceneObject* resolveObject(const std::string& id, std::string& p) override {
    if (id.rfind("prefab:", 0) == 0) {
      std::vector<std::string> inner;
      SceneObject* root = assets_.prefab(id.substr(7), inner);
      if (!root) p = "no usable prefab \"" + id.substr(7) + "\"" + (inner.empty() ? "" : " (" + inner.front() + ")");
      return root;
    }
    auto it = ids_.find(id);
    if (it == ids_.end()) {
      p = "no object with id \"" + id + "\" in this file";
      return nullptr;
    }
    return it->second;
  }

  // Pass 1 over an "objects" array.
  void readObjects(const Json& arr, const std::string& ptr, const std::string& parentId) {
    if (!arr.is_array()) {
      problem(ptr, "expected an array of objects");
      return;
    }
    for (size_t i = 0; i < arr.size(); ++i) readObject(arr[i], ptr + "/" + std::to_string(i), parentId);
  }

  // Pass 2 and 3.
  void finish() {
    if (tooMany_ || !checkDepths()) return;
    for (auto& p : parents_) {
      auto it = ids_.find(p.parentId);
      if (it == ids_.end()) {
        problem(p.ptr + (p.nested ? "" : "/parent"), "no object with id \"" + p.parentId + "\" in this file");
        continue;
      }
      if (it->second == p.obj || it->second->node().isChildOf(p.obj->node())) {
        problem(p.ptr + "/parent", "an object cannot be its own ancestor");
        continue;
      }
      Vec3 lp = p.obj->node().localPosition();
      Quat lr = p.obj->node().localRotation();
      Vec3 ls = p.obj->node().localScale();
      p.obj->node().setParent(&it->second->node(), false);
      p.obj->node().setLocalPosition(lp);
      p.obj->node().setLocalRotation(lr);
      p.obj->node().setLocalScale(ls);
    }
    for (auto& job : fields_) loadFields(*job.component, *job.fields, job.ptr);
    for (auto& ov : overrides_) applyOverrides(ov);
    scene_.recomputeActive();
    runChecks();
  }

  std::vector<SceneObject*> created;  // roots and plain objects in file order
  std::unordered_map<std::string, SceneObject*> ids_;

 private:
  struct ParentJob {
    SceneObject* obj;
    std::string parentId, ptr;
    bool nested;
  };
  struct FieldJob {
    Component* component;
    const Json* fields;
    std::string ptr;
  };
  // A component whose type has load-time rules, and where it sits in the file:
  // its "fields" object (rules name fields below it), or a prefab instance
  // that does not override it (rules are named in the sentence instead).
  struct CheckJob {
    Component* component;
    std::string ptr;
    bool atFields;
  };
  std::vector<CheckJob> checks_;

  void addCheck(Component& c, const std::string& ptr, bool atFields) {
    if (!c.type().check) return;
    for (auto& job : checks_)
      if (job.component == &c) {
        job.ptr = ptr;
        job.atFields = atFields;
        return;
      }
    checks_.push_back({&c, ptr, atFields});
  }

  void runChecks() {
    CheckContext ctx(scene_);
    for (auto& job : checks_) {
      ctx.clear();
      const ComponentType& type = job.component->type();
      type.check(*job.component, ctx);
      for (auto& issue : ctx.issues()) {
        if (job.atFields && saidAt(job.ptr, issue.field)) continue;
        if (job.atFields)
          problem(job.ptr + (issue.field.empty() ? "" : "/" + issue.field), issue.what);
        else
          problem(job.ptr, type.name + (issue.field.empty() ? "" : "." + issue.field) + ": " + issue.what);
      }
    }
  }

  // Whether a problem was already said about `field` below `ptr` or about a
  // field it lies in ("Cars" for "Cars/2"): a value the loader refused is
  // left at its default, and a rule would only say so a second time.
  bool saidAt(const std::string& ptr, const std::string& field) const {
    if (field.empty()) return false;
    std::string at = ptr + "/" + field;
    for (;;) {
      const std::string head = file_ + ": " + at + ": ";
      for (const std::string& p : problems_)
        if (p.compare(0, head.size(), head) == 0) return true;
      size_t slash = at.rfind('/');
      if (slash == std::string::npos || slash <= ptr.size()) return false;
      at.resize(slash);
    }
  }

  struct OverrideJob {
    SceneObject* root;
    std::string instanceId;
    const Json* overrides;
    std::string ptr;
  };

  bool readVec3(const Json& j, const std::string& ptr, Vec3& out, bool allowScalar = false) {
    if (allowScalar && j.is_number()) {
      float s = 0;
      if (std::string p = jsonToFloat(j, s); !p.empty()) {
        problem(ptr, p);
        return false;
      }
      out = {s, s, s};
      return true;
    }
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number()) {
      problem(ptr, allowScalar ? "expected [x, y, z] or one number" : "expected [x, y, z]");
      return false;
    }
    float c[3] = {};
    for (size_t i = 0; i < 3; ++i) {
      if (std::string p = jsonToFloat(j[i], c[i]); !p.empty()) {
        problem(ptr + "/" + std::to_string(i), p);
        return false;
      }
    }
    out = {c[0], c[1], c[2]};
    return true;
  }

  void applyCommon(SceneObject& o, const Json& j, const std::string& ptr) {
    if (j.contains("name")) {
      if (j["name"].is_string())
        o.setName(j["name"].get<std::string>());
      else
        problem(ptr + "/name", "expected a string");
    }
    if (j.contains("tag")) {
      if (j["tag"].is_string())
        o.setTag(j["tag"].get<std::string>());
      else
        problem(ptr + "/tag", "expected a string");
    }
    if (j.contains("layer")) {
      long long layer = 0;
      if (jsonToInt(j["layer"], 0, 31, layer).empty())
        o.setLayer(static_cast<int>(layer));
      else
        problem(ptr + "/layer", "expected an integer from 0 to 31");
    }
    if (j.contains("active")) {
      if (j["active"].is_boolean())
        o.setActive(j["active"].get<bool>());
      else
        problem(ptr + "/active", "expected true or false");
    }
    Vec3 v;
    if (j.contains("position") && readVec3(j["position"], ptr + "/position", v)) o.node().setLocalPosition(v);
    if (j.contains("rotation") && readVec3(j["rotation"], ptr + "/rotation", v))
      o.node().setLocalRotation(Quat::euler(v));
    if (j.contains("scale") && readVec3(j["scale"], ptr + "/scale", v, true)) o.node().setLocalScale(v);
  }

  void readObject(const Json& j, const std::string& ptr, const std::string& parentId) {
    static const std::set<std::string> keys = {"id",         "name",     "tag",      "layer",  "active",
                                               "position",   "rotation", "scale",    "parent", "children",
                                               "components", "prefab",   "overrides"};
    if (!j.is_object()) {
      problem(ptr, "expected an object");
      return;
    }
    bool bad = false;
    for (auto& [k, _] : j.items())
      if (!keys.count(k)) {
        problem(ptr + "/" + escapePointerToken(k), "unknown key \"" + k + "\"");
        bad = true;
      }
    if (!j.contains("id") || !j["id"].is_string() || j["id"].get<std::string>().empty()) {
      problem(ptr + (j.contains("id") ? "/id" : ""), "every object needs an \"id\" (a non-empty string)");
      return;
    }
    std::string id = j["id"].get<std::string>();
    if (ids_.count(id)) {
      problem(ptr + "/id", "the id \"" + id + "\" is used twice");
      return;
    }
    if (id.find('/') != std::string::npos) {
      problem(ptr + "/id", "an id may not contain \"/\"");
      return;
    }
    (void)bad;

    if (tooMany_) return;
    SceneObject* obj = nullptr;
    if (j.contains("prefab")) {
      if (!j["prefab"].is_string()) {
        problem(ptr + "/prefab", "expected a prefab name");
        return;
      }
      std::string name = j["prefab"].get<std::string>();
      // A broken prefab is said once per file, however often it is used:
      // this also keeps a cycle from being loaded again for every instance.
      if (brokenPrefabs_.count(name)) return;
      std::vector<std::string> inner;
      SceneObject* root = assets_.prefab(name, inner);
      if (!root) {
        brokenPrefabs_.insert(name);
        problem(ptr + "/prefab",
                "bad prefab \"" + escapeForDisplay(name) + "\"" + (inner.empty() ? "" : ": " + inner.front()));
        for (size_t k = 1; k < inner.size(); ++k) problems_.push_back(inner[k]);
        return;
      }
      const TreeSize& size = treeSize(*root);
      if (!countObjects(size.objects, ptr)) return;
      obj = &scene_.instantiate(*root, root->node().localPosition(), root->node().localRotation());
      extraLevels_[obj] = size.levels - 1;
      obj->node().setLocalScale(root->node().localScale());
      // Ids of the instance: the root takes the instance id, the others ID/childId.
      std::function<void(SceneObject&, const SceneObject&)> name_ids = [&](SceneObject& copy, const SceneObject& orig) {
        std::string cid = &orig == root ? id : id + "/" + orig.fileId();
        copy.setFileId(cid);
        ids_[cid] = &copy;
        for (int c = 0; c < copy.node().childCount() && c < orig.node().childCount(); ++c)
          name_ids(copy.node().child(c)->object(), orig.node().child(c)->object());
      };
      name_ids(*obj, *root);
      std::function<void(SceneObject&)> add_checks = [&](SceneObject& o) {
        for (auto& c : o.components()) addCheck(*c, ptr, false);
        for (Node* ch : o.node().children()) add_checks(ch->object());
      };
      add_checks(*obj);
      if (!j.contains("name")) obj->setName(root->name());
      if (j.contains("components"))
        problem(ptr + "/components", "a prefab instance changes its components through \"overrides\"");
      if (j.contains("overrides")) overrides_.push_back({obj, id, &j["overrides"], ptr + "/overrides"});
    } else {
      if (j.contains("overrides")) problem(ptr + "/overrides", "\"overrides\" needs a \"prefab\"");
      if (!countObjects(1, ptr)) return;
      obj = &scene_.createObject(id);
      obj->setFileId(id);
      ids_[id] = obj;
    }
    created.push_back(obj);
    applyCommon(*obj, j, ptr);

    if (j.contains("components") && !j.contains("prefab")) {
      const Json& comps = j["components"];
      if (!comps.is_array()) {
        problem(ptr + "/components", "expected an array of components");
      } else {
        for (size_t i = 0; i < comps.size(); ++i) {
          std::string cp = ptr + "/components/" + std::to_string(i);
          const Json& c = comps[i];
          if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            problem(cp, "expected {\"type\": name, \"fields\": {...}}");
            continue;
          }
          for (auto& [k, _] : c.items())
            if (k != "type" && k != "fields" && k != "enabled")
              problem(cp + "/" + escapePointerToken(k), "unknown key \"" + k + "\"");
          std::string tn = c["type"].get<std::string>();
          const ComponentType* type = ComponentRegistry::find(tn);
          if (!type) {
            problem(cp + "/type", "unknown component type \"" + tn + "\"");
            continue;
          }
          Component& comp = obj->addComponent(*type);
          if (c.contains("enabled")) {
            if (c["enabled"].is_boolean())
              comp.setEnabled(c["enabled"].get<bool>());
            else
              problem(cp + "/enabled", "expected true or false");
          }
          if (c.contains("fields")) fields_.push_back({&comp, &c["fields"], cp + "/fields"});
          addCheck(comp, cp + "/fields", true);
        }
      }
    }

    if (j.contains("parent")) {
      if (!parentId.empty())
        problem(ptr + "/parent", "a nested object already has its parent");
      else if (!j["parent"].is_string())
        problem(ptr + "/parent", "expected the id of the parent object");
      else
        parents_.push_back({obj, j["parent"].get<std::string>(), ptr, false});
    } else if (!parentId.empty()) {
      parents_.push_back({obj, parentId, ptr, true});
    }
    if (j.contains("children")) readObjects(j["children"], ptr + "/children", id);
  }

  void loadFields(Component& c, const Json& fields, const std::string& ptr) {
    if (!fields.is_object()) {
      problem(ptr, "expected an object of field values");
      return;
    }
    const ComponentType& type = c.type();
    for (auto& [name, value] : fields.items()) {
      std::string fp = ptr + "/" + escapePointerToken(name);
      const FieldDesc* f = type.field(name);
      if (!f) {
        problem(fp, "unknown field \"" + name + "\" of " + type.name);
        continue;
      }
      std::string p = f->load(c, value, *this);
      if (!p.empty()) problem(fp, p + " (field " + name + " of " + type.name + " is " + f->typeName + ")");
    }
  }

  void applyOverrides(const OverrideJob& ov) {
    const Json& o = *ov.overrides;
    if (!o.is_object()) {
      problem(ov.ptr, "expected an object keyed by the prefab's object ids");
      return;
    }
    static const std::set<std::string> keys = {"name",     "tag",      "layer", "active",
                                               "position", "rotation", "scale", "components"};
    for (auto& [local, change] : o.items()) {
      std::string p = ov.ptr + "/" + escapePointerToken(local);
      SceneObject* target = local.empty() ? ov.root : nullptr;
      if (!target) {
        auto it = ids_.find(ov.instanceId + "/" + local);
        if (it == ids_.end()) {
          problem(p, "the prefab has no object \"" + local + "\"");
          continue;
        }
        target = it->second;
      }
      if (!change.is_object()) {
        problem(p, "expected an object of changes");
        continue;
      }
      for (auto& [k, _] : change.items())
        if (!keys.count(k)) problem(p + "/" + escapePointerToken(k), "unknown key \"" + k + "\"");
      applyCommon(*target, change, p);
      if (change.contains("components")) {
        const Json& comps = change["components"];
        if (!comps.is_object()) {
          problem(p + "/components", "expected {\"Type\": {field: value}}");
          continue;
        }
        for (auto& [tn, fields] : comps.items()) {
          std::string cp = p + "/components/" + escapePointerToken(tn);
          const ComponentType* type = ComponentRegistry::find(tn);
          if (!type) {
            problem(cp, "unknown component type \"" + tn + "\"");
            continue;
          }
          Component* c = target->getComponent(*type);
          if (!c) {
            problem(cp, "the object has no " + tn);
            continue;
          }
          loadFields(*c, fields, cp);
          addCheck(*c, cp, true);
        }
      }
    }
  }

  struct TreeSize {
    size_t objects = 0;
    int levels = 0;  // the root alone is 1
  };

  // Objects and levels of a template's hierarchy, walked without recursion
  // and kept per template (a file instances the same prefab many times).
  const TreeSize& treeSize(const SceneObject& root) {
    auto it = treeSizes_.find(&root);
    if (it != treeSizes_.end()) return it->second;
    TreeSize size;
    std::vector<std::pair<const Node*, int>> stack = {{&root.node(), 1}};
    while (!stack.empty()) {
      auto [node, level] = stack.back();
      stack.pop_back();
      ++size.objects;
      size.levels = std::max(size.levels, level);
      for (const Node* child : node->children()) stack.push_back({child, level + 1});
    }
    return treeSizes_.emplace(&root, size).first->second;
  }

  bool countObjects(size_t n, const std::string& ptr) {
    objectCount_ += n;
    if (objectCount_ <= kMaxFileObjects) return true;
    problem(ptr, "the file makes more than " + std::to_string(kMaxFileObjects) + " objects");
    tooMany_ = true;
    return false;
  }

  // Every object's depth once its parent is set, worked out from the parent
  // jobs before any node moves, in time linear in the number of objects: a
  // file cannot build a hierarchy deeper than kMaxObjectDepth, so nothing
  // that walks one later can be driven to exhaust the stack.
  bool checkDepths() {
    constexpr int kUnknown = 0, kOnPath = -1, kInCycle = -2, kTooDeep = INT32_MAX;
    std::unordered_map<SceneObject*, const ParentJob*> jobOf;
    for (const ParentJob& p : parents_) jobOf[p.obj] = &p;
    std::unordered_map<SceneObject*, int> depth;
    auto parentOf = [&](SceneObject* o) -> SceneObject* {
      auto job = jobOf.find(o);
      if (job == jobOf.end()) {
        // Objects inside a prefab instance already hang below its root.
        Node* up = o->node().parent();
        return up ? &up->object() : nullptr;
      }
      auto it = ids_.find(job->second->parentId);
      return it == ids_.end() ? nullptr : it->second;
    };
    std::vector<SceneObject*> path;
    for (const ParentJob& start : parents_) {
      path.clear();
      SceneObject* o = start.obj;
      int base = 0;  // depth of the object above the path
      while (o) {
        int& d = depth[o];
        if (d == kOnPath) {
          base = kInCycle;  // left to the cycle check below
          break;
        }
        if (d != kUnknown) {
          base = d;
          break;
        }
        d = kOnPath;
        path.push_back(o);
        if (path.size() > static_cast<size_t>(kMaxObjectDepth)) {
          base = kTooDeep;
          break;
        }
        o = parentOf(o);
      }
      for (size_t k = path.size(); k-- > 0;) {
        int& d = depth[path[k]];
        if (base == kInCycle || base == kTooDeep)
          d = base;
        else
          d = base = base + 1;
      }
    }
    for (const ParentJob& p : parents_) {
      int d = depth[p.obj];
      if (d == kInCycle) continue;
      auto extra = extraLevels_.find(p.obj);
      if (d == kTooDeep || d + (extra == extraLevels_.end() ? 0 : extra->second) > kMaxObjectDepth) {
        problem(p.ptr, "objects nest more than " + std::to_string(kMaxObjectDepth) +
                           " levels deep here (children, parents and prefab instances together)");
        return false;
      }
    }
    return true;
  }

  std::string file_;
  Scene& scene_;
  AssetLibrary& assets_;
  std::vector<std::string>& problems_;
  std::vector<ParentJob> parents_;
  std::vector<FieldJob> fields_;
  std::vector<OverrideJob> overrides_;
  std::set<std::string> brokenPrefabs_;
  std::unordered_map<const SceneObject*, TreeSize> treeSizes_;
  std::unordered_map<SceneObject*, int> extraLevels_;  // instance roots: levels of their prefab below them
  size_t objectCount_ = 0;
  bool tooMany_ = false;
};

}  // namespace

LoadReport loadSceneFile(const std::string& path, Scene& scene, AssetLibrary& assets) {
  LoadReport report;
  Json j = readJsonFile(path, report.problems);
  if (!report.ok()) return report;
  return loadSceneDocument(j, path, scene, assets);
}

LoadReport loadSceneDocument(const Json& j, const std::string& path, Scene& scene, AssetLibrary& assets) {
  LoadReport report;
  if (!j.is_object()) {
    report.problems.push_back(path + ": /: a scene file is an object with \"objects\"");
    return report;
  }
  for (auto& [k, _] : j.items())
    if (k != "name" && k != "objects") report.problems.push_back(path + ": /" + k + ": unknown key \"" + k + "\"");
  if (!j.contains("objects")) {
    report.problems.push_back(path + ": /: a scene file needs \"objects\"");
    return report;
  }
  bool wasDeferred = true;
  scene.setDeferWake(true);
  Loader loader(path, scene, assets, report.problems);
  loader.readObjects(j["objects"], "/objects", "");
  loader.finish();
  (void)wasDeferred;
  return report;
}

SceneObject* loadPrefabFile(const std::string& path, Scene& templates, AssetLibrary& assets,
                            std::vector<std::string>& problems) {
  size_t before = problems.size();
  Json j = readJsonFile(path, problems);
  if (problems.size() > before) return nullptr;
  return loadPrefabDocument(j, path, templates, assets, problems);
}

SceneObject* loadPrefabDocument(const Json& j, const std::string& path, Scene& templates, AssetLibrary& assets,
                                std::vector<std::string>& problems) {
  size_t before = problems.size();
  if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array() || j["objects"].empty()) {
    problems.push_back(path + ": /: a prefab file is an object with a non-empty \"objects\" array");
    return nullptr;
  }
  for (auto& [k, _] : j.items())
    if (k != "objects" && k != "name") problems.push_back(path + ": /" + k + ": unknown key \"" + k + "\"");
  Loader loader(path, templates, assets, problems);
  loader.readObjects(j["objects"], "/objects", "");
  loader.finish();
  SceneObject* root = loader.created.empty() ? nullptr : loader.created.front();
  if (root && problems.size() == before)
    for (size_t i = 1; i < loader.created.size(); ++i)
      if (!loader.created[i]->node().isChildOf(root->node())) {
        problems.push_back(path + ": /objects/" + std::to_string(i) +
                           ": every object of a prefab must sit below its first object");
        break;
      }
  if (problems.size() > before) {
    for (SceneObject* o : loader.created)
      if (!o->node().parent() || o == root) templates.destroy(*o);
    templates.flushDestroyed();
    return nullptr;
  }
  return root;
}

LoadReport checkAssetFile(const std::string& path, AssetLibrary& assets) {
  LoadReport report;
  fs::path p(path);
  std::string folder = p.parent_path().filename().string();
  // The kind comes from the folder, else from the content: a game file is
  // the object with "scenes" and no "objects".
  bool game = folder == "games";
  if (!game && folder != "prefabs" && folder != "scenes") {
    std::vector<std::string> problems;
    Json j = readJsonFile(path, problems);
    game = j.is_object() && j.contains("scenes") && !j.contains("objects");
  }
  if (game) {
    // A check also wants the demo the game file names to be there.
    GameInfo info;
    readGameFile(assets.dir(), path, info, report.problems, true);
    return report;
  }
  Scene scratch(assets.templates().engine(), p.stem().string(), -1, folder == "prefabs");
  scratch.setDeferWake(true);
  if (folder == "prefabs") {
    // This very file, not the asset folder's prefab of the same name.
    loadPrefabFile(path, scratch, assets, report.problems);
    return report;
  }
  // Scenes (and anything else) are checked as scene files.
  report = loadSceneFile(path, scratch, assets);
  return report;
}

}  // namespace haul
