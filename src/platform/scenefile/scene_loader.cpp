// Loads and checks scene, prefab and game files.
#include "platform/scenefile/scene_loader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/object/component_type.h"
#include "platform/object/scene.h"
#include "platform/scenefile/asset_library.h"
#include "platform/scenefile/flat_map.h"
#include "platform/scenefile/id_index.h"
#include "platform/scenefile/json_doc.h"
#include "platform/scenefile/kept_docs.h"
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

std::string str(const JsonValue& v) {
  return std::string(v.string());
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
      SceneObject* root = prefab(id.substr(7), inner);
      if (!root) p = "no usable prefab \"" + id.substr(7) + "\"" + (inner.empty() ? "" : " (" + inner.front() + ")");
      return root;
    }
    const uint32_t found = ids_.find(id);
    if (found == IdIndex::kNone) {
      p = "no object with id \"" + id + "\" in this file";
      return nullptr;
    }
    return objs_[found];
  }

  bool resolveHandle(std::string_view id, Handle<SceneObject>& out, std::string& p) override {
    if (id.starts_with("prefab:")) return RefResolver::resolveHandle(id, out, p);
    const uint32_t found = ids_.find(id);
    if (found == IdIndex::kNone) {
      p = "no object with id \"" + std::string(id) + "\" in this file";
      return false;
    }
    out = handles_[found];
    return true;
  }

  // Room for about `objects` objects (a file's top-level count: children
  // and prefab instances add more, and the indexes grow as needed).
  void reserve(size_t objects) {
    ids_.reserve(objects, objects * 8);
    created.reserve(objects);
    objs_.reserve(objects);
    handles_.reserve(objects);
    upOf_.reserve(objects);
    extraLevels_.reserve(objects);
  }

  // Pass 1 over an "objects" array.
  void readObjects(const JsonValue& arr, const std::string& ptr, std::string_view parentId) {
    if (!arr.isArray()) {
      problem(ptr, "expected an array of objects");
      return;
    }
    // A new id's slot lies anywhere in the index: ask for it two objects ahead.
    for (size_t i = 0; i < arr.size(); ++i) {
      if (i + 2 < arr.size())
        if (const JsonValue* next = arr[i + 2].find("id"); next && next->isString()) ids_.prefetch(next->string());
      readObject(arr[i], ptr + "/" + std::to_string(i), parentId);
    }
  }

  // Pass 2 and 3.
  void finish() {
    if (tooMany_ || !checkDepths()) return;
    for (size_t k = 0; k < parents_.size(); ++k) {
      // Both objects were made long ago in a large file: ask ahead.
      if (k + 4 < parents_.size()) {
        __builtin_prefetch(objs_[parents_[k + 4].obj]);
        if (parents_[k + 4].parent != IdIndex::kNone) __builtin_prefetch(objs_[parents_[k + 4].parent]);
      }
      const ParentJob& p = parents_[k];
      if (p.parent == IdIndex::kNone) {
        problem(p.ptr + (p.nested ? "" : "/parent"),
                "no object with id \"" + std::string(p.parentId) + "\" in this file");
        continue;
      }
      SceneObject* obj = objs_[p.obj];
      SceneObject* parentObj = objs_[p.parent];
      if (parentObj == obj || parentObj->node().isChildOf(obj->node())) {
        problem(p.ptr + "/parent", "an object cannot be its own ancestor");
        continue;
      }
      Vec3 lp = obj->node().localPosition();
      Quat lr = obj->node().localRotation();
      Vec3 ls = obj->node().localScale();
      obj->node().setParent(&parentObj->node(), false);
      obj->node().setLocalPosition(lp);
      obj->node().setLocalRotation(lr);
      obj->node().setLocalScale(ls);
    }
    // The jobs' components and values were made long ago in a large file:
    // asking for them a few jobs ahead keeps the pass from waiting on each.
    // The value is asked for first, its members once it has come in.
    constexpr size_t kAhead = 4;
    for (size_t k = 0; k < fields_.size(); ++k) {
      if (k + 2 * kAhead < fields_.size()) __builtin_prefetch(fields_[k + 2 * kAhead].fields);
      if (k + kAhead < fields_.size()) {
        __builtin_prefetch(fields_[k + kAhead].component);
        __builtin_prefetch(fields_[k + kAhead].fields->membersBegin());
      }
      const FieldJob& job = fields_[k];
      loadFields(*job.component, *job.fields, [&] { return job.ptr(); });
    }
    for (auto& ov : overrides_) applyOverrides(ov);
    scene_.recomputeActive();
    runChecks();
  }

  std::vector<SceneObject*> created;  // roots and plain objects in file order

 private:
  // A prefab's template, asked of the library once per file: the library
  // reads the prefab's files again to see whether they changed, and a file
  // makes many instances of the same few prefabs.
  SceneObject* prefab(const std::string& name, std::vector<std::string>& inner) {
    for (const auto& [known, root] : prefabsAsked_)
      if (known == name) return root;
    SceneObject* root = assets_.prefab(name, inner);
    if (root) prefabsAsked_.emplace_back(name, root);
    return root;
  }
  std::vector<std::pair<std::string, SceneObject*>> prefabsAsked_;

  // Objects are known by their number: their place in objs_, in the order
  // they were made. The loader's tables are arrays by number, so a large
  // file is worked through without a hash look-up per object and step.
  IdIndex ids_;                               // file ids (instance objects "ID/childId") -> number
  std::vector<SceneObject*> objs_;            // every object made, by number
  std::vector<Handle<SceneObject>> handles_;  // the same as handles (references are set from these)
  std::vector<uint32_t> upOf_;                // the object it was made below (inside an instance), or kNone
  std::vector<int> extraLevels_;              // instance roots: levels of their prefab below them

  uint32_t addObject(SceneObject& o, uint32_t up) {
    objs_.push_back(&o);
    handles_.push_back(&o);
    upOf_.push_back(up);
    extraLevels_.push_back(0);
    return static_cast<uint32_t>(objs_.size() - 1);
  }

  // The parent id views the document (or an id of the document's).
  struct ParentJob {
    uint32_t obj;
    std::string_view parentId;
    std::string ptr;
    bool nested;
    // Looked up as the job is made (the id's text is at hand then; a known
    // id keeps its number), else once every object is made.
    uint32_t parent = IdIndex::kNone;
  };
  // Fields of a component in the file; its pointer, objectPtr +
  // "/components/" + index + "/fields", is made only for a problem.
  struct FieldJob {
    Component* component;
    const JsonValue* fields;
    std::string objectPtr;
    size_t index;
    std::string ptr() const { return objectPtr + "/components/" + std::to_string(index) + "/fields"; }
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
  FlatMap<const Component*, size_t> checkIndex_;  // component -> its job in checks_

  void addCheck(Component& c, const std::string& ptr, bool atFields) {
    if (!c.type().check) return;
    auto [at, fresh] = checkIndex_.insert(&c, checks_.size());
    if (!fresh) {
      checks_[*at].ptr = ptr;
      checks_[*at].atFields = atFields;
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
    const JsonValue* overrides;
    std::string ptr;
  };

  // `key` ("/position") is put after `base` only for a problem: most
  // values are right, and the pointer would be built for nothing.
  bool readVec3(const JsonValue& j, const std::string& base, const char* key, Vec3& out, bool allowScalar = false) {
    auto ptrOf = [&] { return base + key; };
    if (allowScalar && j.isNumber()) {
      float s = 0;
      if (std::string p = valueToFloat(j, s); !p.empty()) {
        problem(ptrOf(), p);
        return false;
      }
      out = {s, s, s};
      return true;
    }
    if (!j.isArray() || j.size() != 3 || !j[0].isNumber() || !j[1].isNumber() || !j[2].isNumber()) {
      problem(ptrOf(), allowScalar ? "expected [x, y, z] or one number" : "expected [x, y, z]");
      return false;
    }
    float c[3] = {};
    for (size_t i = 0; i < 3; ++i) {
      if (std::string p = valueToFloat(j[i], c[i]); !p.empty()) {
        problem(ptrOf() + "/" + std::to_string(i), p);
        return false;
      }
    }
    out = {c[0], c[1], c[2]};
    return true;
  }

  // The keys of an object (or of an override), found in one pass over its
  // members: a file has thousands of objects, each with a handful of keys.
  struct ObjectKeys {
    const JsonValue *id = nullptr, *name = nullptr, *tag = nullptr, *layer = nullptr, *active = nullptr,
                    *position = nullptr, *rotation = nullptr, *scale = nullptr, *parent = nullptr, *children = nullptr,
                    *components = nullptr, *prefab = nullptr, *overrides = nullptr;
    // The slot of a key; nullptr for an unknown one. An override knows
    // only name, tag, layer, active, position, rotation, scale, components.
    const JsonValue** slot(std::string_view k, bool inOverride) {
      const JsonValue** common = nullptr;
      const JsonValue** own = nullptr;
      switch (k.size()) {
        case 2:
          if (k == "id") own = &id;
          break;
        case 3:
          if (k == "tag") common = &tag;
          break;
        case 4:
          if (k == "name") common = &name;
          break;
        case 5:
          if (k == "layer") common = &layer;
          if (k == "scale") common = &scale;
          break;
        case 6:
          if (k == "active") common = &active;
          if (k == "parent") own = &parent;
          if (k == "prefab") own = &prefab;
          break;
        case 8:
          if (k == "position") common = &position;
          if (k == "rotation") common = &rotation;
          if (k == "children") own = &children;
          break;
        case 9:
          if (k == "overrides") own = &overrides;
          break;
        case 10:
          if (k == "components") common = &components;
          break;
        default:
          break;
      }
      return common ? common : (inOverride ? nullptr : own);
    }
  };

  // Reads the keys of `j` (an object), saying each unknown one.
  ObjectKeys readKeys(const JsonValue& j, const std::string& ptr, bool inOverride) {
    ObjectKeys keys;
    for (auto& m : members(j)) {
      if (const JsonValue** slot = keys.slot(m.key, inOverride))
        *slot = &m.value;
      else
        problem(ptr + "/" + escapePointerToken(std::string(m.key)), "unknown key \"" + std::string(m.key) + "\"");
    }
    return keys;
  }

  void applyCommon(SceneObject& o, const ObjectKeys& j, const std::string& ptr) {
    if (const JsonValue* v = j.name) {
      if (v->isString())
        o.setName(str(*v));
      else
        problem(ptr + "/name", "expected a string");
    }
    if (const JsonValue* v = j.tag) {
      if (v->isString())
        o.setTag(str(*v));
      else
        problem(ptr + "/tag", "expected a string");
    }
    if (const JsonValue* v = j.layer) {
      long long layer = 0;
      if (valueToInt(*v, 0, 31, layer).empty())
        o.setLayer(static_cast<int>(layer));
      else
        problem(ptr + "/layer", "expected an integer from 0 to 31");
    }
    if (const JsonValue* v = j.active) {
      if (v->isBoolean())
        o.setActive(v->boolean());
      else
        problem(ptr + "/active", "expected true or false");
    }
    Vec3 v;
    if (const JsonValue* x = j.position; x && readVec3(*x, ptr, "/position", v)) o.node().setLocalPosition(v);
    if (const JsonValue* x = j.rotation; x && readVec3(*x, ptr, "/rotation", v))
      o.node().setLocalRotation(Quat::euler(v));
    if (const JsonValue* x = j.scale; x && readVec3(*x, ptr, "/scale", v, true)) o.node().setLocalScale(v);
  }

  void readObject(const JsonValue& j, const std::string& ptr, std::string_view parentId) {
    if (!j.isObject()) {
      problem(ptr, "expected an object");
      return;
    }
    const ObjectKeys keys = readKeys(j, ptr, false);
    const JsonValue* idv = keys.id;
    if (!idv || !idv->isString() || idv->string().empty()) {
      problem(ptr + (idv ? "/id" : ""), "every object needs an \"id\" (a non-empty string)");
      return;
    }
    const std::string_view idText = idv->string();
    std::string id(idText);
    if (ids_.contains(id)) {
      problem(ptr + "/id", "the id \"" + id + "\" is used twice");
      return;
    }
    if (id.find('/') != std::string::npos) {
      problem(ptr + "/id", "an id may not contain \"/\"");
      return;
    }

    if (tooMany_) return;
    SceneObject* obj = nullptr;
    uint32_t number = IdIndex::kNone;  // obj's
    const JsonValue* prefabv = keys.prefab;
    const JsonValue* compsv = keys.components;
    const JsonValue* overv = keys.overrides;
    if (prefabv) {
      if (!prefabv->isString()) {
        problem(ptr + "/prefab", "expected a prefab name");
        return;
      }
      std::string name = str(*prefabv);
      // A broken prefab is said once per file, however often it is used:
      // this also keeps a cycle from being loaded again for every instance.
      if (brokenPrefabs_.count(name)) return;
      std::vector<std::string> inner;
      SceneObject* root = prefab(name, inner);
      if (!root) {
        brokenPrefabs_.insert(name);
        problem(ptr + "/prefab",
                "bad prefab \"" + escapeForDisplay(name) + "\"" + (inner.empty() ? "" : ": " + inner.front()));
        for (size_t k = 1; k < inner.size(); ++k) problems_.push_back(inner[k]);
        return;
      }
      const TreeSize size = treeSize(*root);
      if (!countObjects(size.objects, ptr)) return;
      obj = &scene_.instantiate(*root, root->node().localPosition(), root->node().localRotation());
      obj->node().setLocalScale(root->node().localScale());
      // Ids of the instance: the root takes the instance id, the others ID/childId.
      std::function<void(SceneObject&, const SceneObject&, uint32_t)> name_ids =
          [&](SceneObject& copy, const SceneObject& orig, uint32_t up) {
            std::string cid = &orig == root ? id : id + "/" + orig.fileId();
            const uint32_t made = addObject(copy, up);
            ids_.assign(cid, made);
            copy.setFileId(std::move(cid));
            for (int c = 0; c < copy.node().childCount() && c < orig.node().childCount(); ++c)
              name_ids(copy.node().child(c)->object(), orig.node().child(c)->object(), made);
          };
      number = static_cast<uint32_t>(objs_.size());
      name_ids(*obj, *root, IdIndex::kNone);
      extraLevels_[number] = size.levels - 1;
      std::function<void(SceneObject&)> add_checks = [&](SceneObject& o) {
        for (auto& c : o.components()) addCheck(*c, ptr, false);
        for (Node* ch : o.node().children()) add_checks(ch->object());
      };
      add_checks(*obj);
      if (!keys.name) obj->setName(root->name());
      if (compsv) problem(ptr + "/components", "a prefab instance changes its components through \"overrides\"");
      if (overv) overrides_.push_back({obj, id, overv, ptr + "/overrides"});
    } else {
      if (overv) problem(ptr + "/overrides", "\"overrides\" needs a \"prefab\"");
      if (!countObjects(1, ptr)) return;
      obj = &scene_.createObject(id);
      obj->setFileId(id);
      number = addObject(*obj, IdIndex::kNone);
      ids_.insert(id, number);
    }
    created.push_back(obj);
    applyCommon(*obj, keys, ptr);

    if (compsv && !prefabv) {
      const JsonValue& comps = *compsv;
      if (!comps.isArray()) {
        problem(ptr + "/components", "expected an array of components");
      } else {
        for (size_t i = 0; i < comps.size(); ++i) {
          // The component's pointer is made only for a problem or a rule.
          auto cpOf = [&] { return ptr + "/components/" + std::to_string(i); };
          const JsonValue& c = comps[i];
          const JsonValue* typev = c.find("type");
          if (!c.isObject() || !typev || !typev->isString()) {
            problem(cpOf(), "expected {\"type\": name, \"fields\": {...}}");
            continue;
          }
          for (auto& m : members(c))
            if (m.key != "type" && m.key != "fields" && m.key != "enabled")
              problem(cpOf() + "/" + escapePointerToken(std::string(m.key)),
                      "unknown key \"" + std::string(m.key) + "\"");
          const ComponentType* type = ComponentRegistry::find(typev->string());
          if (!type) {
            problem(cpOf() + "/type", "unknown component type \"" + str(*typev) + "\"");
            continue;
          }
          Component& comp = obj->addComponent(*type);
          if (const JsonValue* en = c.find("enabled")) {
            if (en->isBoolean())
              comp.setEnabled(en->boolean());
            else
              problem(cpOf() + "/enabled", "expected true or false");
          }
          if (const JsonValue* fv = c.find("fields")) fields_.push_back({&comp, fv, ptr, i});
          if (comp.type().check) addCheck(comp, cpOf() + "/fields", true);
        }
      }
    }

    if (const JsonValue* pv = keys.parent) {
      if (!parentId.empty())
        problem(ptr + "/parent", "a nested object already has its parent");
      else if (!pv->isString())
        problem(ptr + "/parent", "expected the id of the parent object");
      else
        parents_.push_back({number, pv->string(), ptr, false, ids_.find(pv->string())});
    } else if (!parentId.empty()) {
      parents_.push_back({number, parentId, ptr, true, ids_.find(parentId)});
    }
    if (const JsonValue* ch = keys.children) readObjects(*ch, ptr + "/children", idText);
  }

  // `ptrOf()` gives the pointer of `fields`, asked for only for a problem.
  template <class PtrOf>
  void loadFields(Component& c, const JsonValue& fields, const PtrOf& ptrOf) {
    if (!fields.isObject()) {
      problem(ptrOf(), "expected an object of field values");
      return;
    }
    const ComponentType& type = c.type();
    for (auto& m : members(fields)) {
      const FieldDesc* f = type.field(m.key);
      if (!f) {
        std::string name(m.key);
        problem(ptrOf() + "/" + escapePointerToken(name), "unknown field \"" + name + "\" of " + type.name);
        continue;
      }
      std::string p = f->loadValueFn ? f->loadValueFn(c, m.value, *this) : f->load(c, m.value.toJson(), *this);
      if (!p.empty()) {
        std::string name(m.key);
        problem(ptrOf() + "/" + escapePointerToken(name),
                p + " (field " + name + " of " + type.name + " is " + f->typeName + ")");
      }
    }
  }

  void applyOverrides(const OverrideJob& ov) {
    const JsonValue& o = *ov.overrides;
    if (!o.isObject()) {
      problem(ov.ptr, "expected an object keyed by the prefab's object ids");
      return;
    }
    for (auto& om : members(o)) {
      const std::string local(om.key);
      const JsonValue& change = om.value;
      std::string p = ov.ptr + "/" + escapePointerToken(local);
      SceneObject* target = local.empty() ? ov.root : nullptr;
      if (!target) {
        const uint32_t found = ids_.find(ov.instanceId + "/" + local);
        if (found == IdIndex::kNone) {
          problem(p, "the prefab has no object \"" + local + "\"");
          continue;
        }
        target = objs_[found];
      }
      if (!change.isObject()) {
        problem(p, "expected an object of changes");
        continue;
      }
      const ObjectKeys keys = readKeys(change, p, true);
      applyCommon(*target, keys, p);
      if (const JsonValue* compsv = keys.components) {
        const JsonValue& comps = *compsv;
        if (!comps.isObject()) {
          problem(p + "/components", "expected {\"Type\": {field: value}}");
          continue;
        }
        for (auto& cm : members(comps)) {
          const std::string tn(cm.key);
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
          loadFields(*c, cm.value, [&] { return cp; });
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
    if (const TreeSize* known = treeSizes_.find(&root)) return *known;
    TreeSize size;
    std::vector<std::pair<const Node*, int>> stack = {{&root.node(), 1}};
    while (!stack.empty()) {
      auto [node, level] = stack.back();
      stack.pop_back();
      ++size.objects;
      size.levels = std::max(size.levels, level);
      for (const Node* child : node->children()) stack.push_back({child, level + 1});
    }
    return *treeSizes_.insert(&root, size).first;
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
    constexpr uint32_t kNone = IdIndex::kNone;
    std::vector<uint32_t> jobOf(objs_.size(), kNone);
    for (size_t k = 0; k < parents_.size(); ++k) {
      ParentJob& p = parents_[k];
      if (p.parent == kNone) p.parent = ids_.find(p.parentId);
      jobOf[p.obj] = static_cast<uint32_t>(k);
    }
    std::vector<int> depth(objs_.size(), kUnknown);
    // Objects inside a prefab instance already hang below what they were made under.
    auto parentOf = [&](uint32_t o) { return jobOf[o] != kNone ? parents_[jobOf[o]].parent : upOf_[o]; };
    std::vector<uint32_t> path;
    for (const ParentJob& start : parents_) {
      path.clear();
      uint32_t o = start.obj;
      int base = 0;  // depth of the object above the path
      while (o != kNone) {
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
      if (d == kTooDeep || d + extraLevels_[p.obj] > kMaxObjectDepth) {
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
  FlatMap<const SceneObject*, TreeSize> treeSizes_;
  size_t objectCount_ = 0;
  bool tooMany_ = false;
};

}  // namespace

bool parseJsonDoc(std::string text, const std::string& path, JsonDoc& doc, std::vector<std::string>& problems) {
  if (doc.parseFast(std::move(text), kMaxJsonDepth)) return true;
  // Errors, and the rare forms the fast reader leaves alone, go through
  // nlohmann's parser: it decides what is valid and says what is wrong.
  size_t before = problems.size();
  Json j = parseJsonText(doc.text(), path, problems);
  if (problems.size() > before) return false;
  doc.adopt(j);
  return true;
}

bool readJsonDoc(const std::string& path, JsonDoc& doc, std::vector<std::string>& problems) {
  std::string text, why;
  if (!readFileLimited(path, kMaxAssetFileBytes, text, why)) {
    problems.push_back(escapeForDisplay(path) + ": cannot be opened" + (why.empty() ? "" : " (" + why + ")"));
    return false;
  }
  return parseJsonDoc(std::move(text), path, doc, problems);
}

LoadReport loadSceneFile(const std::string& path, Scene& scene, AssetLibrary& assets) {
  LoadReport report;
  std::shared_ptr<const JsonDoc> doc = readKeptJsonDoc(path, report.problems);
  if (!doc) return report;
  return loadSceneDocument(doc->root(), path, scene, assets);
}

LoadReport loadSceneDocument(const Json& j, const std::string& path, Scene& scene, AssetLibrary& assets) {
  JsonDoc doc;
  doc.adopt(j);
  return loadSceneDocument(doc.root(), path, scene, assets);
}

LoadReport loadSceneDocument(const JsonValue& j, const std::string& path, Scene& scene, AssetLibrary& assets) {
  LoadReport report;
  if (!j.isObject()) {
    report.problems.push_back(path + ": /: a scene file is an object with \"objects\"");
    return report;
  }
  for (auto& m : members(j))
    if (m.key != "name" && m.key != "objects")
      report.problems.push_back(path + ": /" + std::string(m.key) + ": unknown key \"" + std::string(m.key) + "\"");
  const JsonValue* objects = j.find("objects");
  if (!objects) {
    report.problems.push_back(path + ": /: a scene file needs \"objects\"");
    return report;
  }
  scene.setDeferWake(true);
  Loader loader(path, scene, assets, report.problems);
  loader.reserve(objects->size());
  loader.readObjects(*objects, "/objects", "");
  loader.finish();
  return report;
}

SceneObject* loadPrefabFile(const std::string& path, Scene& templates, AssetLibrary& assets,
                            std::vector<std::string>& problems) {
  std::shared_ptr<const JsonDoc> doc = readKeptJsonDoc(path, problems);
  if (!doc) return nullptr;
  return loadPrefabDocument(doc->root(), path, templates, assets, problems);
}

SceneObject* loadPrefabDocument(const Json& j, const std::string& path, Scene& templates, AssetLibrary& assets,
                                std::vector<std::string>& problems) {
  JsonDoc doc;
  doc.adopt(j);
  return loadPrefabDocument(doc.root(), path, templates, assets, problems);
}

SceneObject* loadPrefabDocument(const JsonValue& j, const std::string& path, Scene& templates, AssetLibrary& assets,
                                std::vector<std::string>& problems) {
  size_t before = problems.size();
  const JsonValue* objects = j.find("objects");
  if (!j.isObject() || !objects || !objects->isArray() || objects->size() == 0) {
    problems.push_back(path + ": /: a prefab file is an object with a non-empty \"objects\" array");
    return nullptr;
  }
  for (auto& m : members(j))
    if (m.key != "objects" && m.key != "name")
      problems.push_back(path + ": /" + std::string(m.key) + ": unknown key \"" + std::string(m.key) + "\"");
  Loader loader(path, templates, assets, problems);
  loader.readObjects(*objects, "/objects", "");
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
