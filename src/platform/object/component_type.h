// Component types and their field descriptions.
//
// Every component type describes, once, its fields (name, type, default) and
// the operations that interface controls may call. The scene loader, the
// headless runner's watches, object cloning and the desktop inspector all
// work from this description, so a field is declared in exactly one place:
//
//   class Cargo : public Component {
//     HAUL_COMPONENT(Cargo)
//    public:
//     int count = 0;
//   };
//   // cargo.cpp
//   HAUL_REGISTER_COMPONENT(Cargo)
//   void Cargo::describe(TypeBuilder<Cargo>& t) { t.field("count", &Cargo::count); }
//
// Supported field types: int, float, bool, std::string, Vec3, Color, enums
// (with names), Handle<SceneObject>, Handle<SomeComponent>, and std::vector
// of any of these. In files, object references are the id of an object in
// the same file ("truck", or "instance/child" inside a prefab instance), or
// "prefab:NAME" for a template; a component reference names the object that
// carries the component. null means no reference.
//
// This header is light: it names the JSON type (nlohmann/json_fwd.hpp) but
// does not include the library, so components compile without it. The
// codecs that read and write JSON live in component_type.cpp; code that
// works with the values themselves (the scene loader, the inspector, the
// headless runner's report, codecs of new field types) includes
// <nlohmann/json.hpp>. A codec for a new field type F is a specialisation
// of FieldCodec<F> with `name` and
//   static std::string load(F&, const Json&, RefResolver&);  // "" or the problem
//   static void save(const F&, Json& out);
//   static void copy(F& dst, const F& src, const RefRemap&);
// whose load and save are defined in a source file that includes the library.
// A codec may also have
//   static std::string loadValue(F&, const JsonValue&, RefResolver&);
// reading the scene loader's own compact values (platform/scenefile/
// json_doc.h) with the same rules and words as load; the loader uses it when
// it is there and otherwise hands load an nlohmann value made for the field.
#pragma once

#include <algorithm>
#include <climits>
#include <concepts>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/math/math.h"
#include "platform/object/component.h"
#include "platform/object/handle.h"
#include "platform/object/scene_object.h"

namespace haul {

using Json = nlohmann::json;
class JsonValue;  // the scene loader's compact JSON value (platform/scenefile/json_doc.h)

// Resolves references while a file is loaded.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // The object with this id (or "prefab:NAME" template); nullptr and a
  // problem sentence when there is none.
  virtual SceneObject* resolveObject(const std::string& id, std::string& problem) = 0;
  // The same as a handle (false and a problem sentence when there is none).
  // The scene loader answers from a table of its own instead of reading the
  // object: a large file's references land all over memory.
  virtual bool resolveHandle(std::string_view id, Handle<SceneObject>& out, std::string& problem) {
    SceneObject* o = resolveObject(std::string(id), problem);
    if (!o) return false;
    out = o;
    return true;
  }
};

// Maps objects of a cloned hierarchy to their copies; others map to themselves.
class RefRemap {
 public:
  virtual ~RefRemap() = default;
  virtual Object* remap(Object* original) const = 0;
};

struct FieldDesc {
  std::string name;
  std::string
      typeName;  // "int", "float", "bool", "string", "vec3", "color", "enum", "object", a component type name, or "T[]"
  std::vector<std::string> enumNames;  // for enums
  // Sets the field from JSON; returns "" or what is wrong with the value.
  std::string load(Component& c, const Json& value, RefResolver& refs) const { return loadFn(c, value, refs); }
  // The field's value, and its value in a freshly made component.
  Json toJson(const Component& c) const;
  Json defaultValue() const;
  std::function<void(Component& dst, const Component& src, const RefRemap&)> copy;
  // Where the field lives in `c` (a component of the described type): for a
  // caller that reads one field of many components every frame and keeps the
  // address instead of going through JSON. Check typeName before casting.
  const void* address(const Component& c) const { return addressFn ? addressFn(c) : nullptr; }

  // Set by the builder. loadValueFn is empty when the codec has no loadValue.
  std::function<std::string(Component&, const Json&, RefResolver&)> loadFn;
  std::function<std::string(Component&, const JsonValue&, RefResolver&)> loadValueFn;
  std::function<void(const Component&, Json&)> saveFn;
  std::function<void(Json&)> saveDefaultFn;
  std::function<const void*(const Component&)> addressFn;
};

// Rules a component type adds to what the loader checks: what it indexes or
// follows (array entries, references, numbers in range). The loader runs them
// once a whole file is loaded (fields and overrides applied) and reports
// each problem like its own, at the component's place in the file.
class Scene;
class CheckContext {
 public:
  struct Issue {
    std::string field;  // "Order", "Order/2" or "" (the component as a whole)
    std::string what;
  };
  explicit CheckContext(Scene& scene) : scene_(scene) {}
  // The scene (or template scene) the file was loaded into.
  Scene& scene() const { return scene_; }
  void problem(std::string field, std::string what) { issues_.push_back({std::move(field), std::move(what)}); }
  const std::vector<Issue>& issues() const { return issues_; }
  void clear() { issues_.clear(); }

 private:
  Scene& scene_;
  std::vector<Issue> issues_;
};

struct OpDesc {
  std::string name;
  std::string argType;  // "" (none), "bool", "int", "float", "string"
  // Calls the operation; returns "" or what is wrong with the argument.
  std::string call(Component& c, const Json& arg) const { return callFn(c, arg); }
  std::function<std::string(Component&, const Json& arg)> callFn;
};

struct ComponentType {
  std::string name;
  std::vector<FieldDesc> fields;
  std::vector<OpDesc> ops;
  std::function<std::unique_ptr<Component>()> create;
  const std::type_info* cppType = nullptr;
  std::function<void(const Component&, CheckContext&)> check;  // optional
  bool hasUpdate = false, hasFixedUpdate = false, hasLateUpdate = false;
  bool hasTriggerStay = false;  // overrides onTriggerStay: the physics skips stay reports to others

  const FieldDesc* field(std::string_view n) const {
    // Length and first letter first: a type's field names are short and
    // often of the same length, and a file asks for every field it sets.
    for (auto& f : fields)
      if (f.name.size() == n.size() && (n.empty() || f.name[0] == n[0]) && f.name == n) return &f;
    return nullptr;
  }
  const OpDesc* op(std::string_view n) const {
    for (auto& o : ops)
      if (o.name == n) return &o;
    return nullptr;
  }
};

class ComponentRegistry {
 public:
  static const ComponentType* find(std::string_view name);
  static void add(const ComponentType& type);
  static const std::vector<const ComponentType*>& all();
};

// ---- JSON access for the codec templates below ------------------------------
// Out of line (component_type.cpp), so that instantiating a codec in a
// component's source does not need the JSON library.
namespace json_access {
bool isNull(const Json& j);
bool isString(const Json& j);
bool isArray(const Json& j);
bool isInteger(const Json& j);
std::string getString(const Json& j);
size_t size(const Json& j);
const Json& element(const Json& j, size_t i);
void setNull(Json& out);
void setString(Json& out, const std::string& s);
void setInteger(Json& out, long long v);
void makeArray(Json& out);
Json& append(Json& array);  // a new null element at the end
// The same as a type, for templates that read either kind of value.
struct Tag {
  static bool isNull(const Json& j) { return json_access::isNull(j); }
  static bool isString(const Json& j) { return json_access::isString(j); }
  static std::string getString(const Json& j) { return json_access::getString(j); }
};
}  // namespace json_access

// The same questions of the loader's compact values (defined with them).
namespace value_access {
bool isNull(const JsonValue& j);
bool isString(const JsonValue& j);
bool isArray(const JsonValue& j);
std::string getString(const JsonValue& j);
size_t size(const JsonValue& j);
const JsonValue& element(const JsonValue& j, size_t i);
struct Tag {
  static bool isNull(const JsonValue& j) { return value_access::isNull(j); }
  static bool isString(const JsonValue& j) { return value_access::isString(j); }
  static std::string getString(const JsonValue& j) { return value_access::getString(j); }
};
}  // namespace value_access

// ---- field codecs --------------------------------------------------------

template <class F, class = void>
struct FieldCodec;

// Codecs that read the loader's compact values too.
template <class F>
concept HasValueCodec = requires(F& v, const JsonValue& j, RefResolver& r) {
  { FieldCodec<F>::loadValue(v, j, r) } -> std::same_as<std::string>;
};

template <>
struct FieldCodec<int> {
  static constexpr const char* name = "int";
  static std::string load(int& v, const Json& j, RefResolver&);
  static std::string loadValue(int& v, const JsonValue& j, RefResolver&);
  static void save(const int& v, Json& out);
  static void copy(int& d, const int& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<float> {
  static constexpr const char* name = "float";
  static std::string load(float& v, const Json& j, RefResolver&);
  static std::string loadValue(float& v, const JsonValue& j, RefResolver&);
  static void save(const float& v, Json& out);
  static void copy(float& d, const float& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<bool> {
  static constexpr const char* name = "bool";
  static std::string load(bool& v, const Json& j, RefResolver&);
  static std::string loadValue(bool& v, const JsonValue& j, RefResolver&);
  static void save(const bool& v, Json& out);
  static void copy(bool& d, const bool& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
  static constexpr const char* name = "string";
  static std::string load(std::string& v, const Json& j, RefResolver&);
  static std::string loadValue(std::string& v, const JsonValue& j, RefResolver&);
  static void save(const std::string& v, Json& out);
  static void copy(std::string& d, const std::string& s, const RefRemap&) { d = s; }
};

std::string loadFloats(float* out, int n, const Json& j);
std::string loadFloatValues(float* out, int n, const JsonValue& j);
// A JSON number as a finite float; "" or what is wrong (not a number, or
// beyond the float range).
std::string jsonToFloat(const Json& j, float& out);
// A JSON integer within [lo, hi]; "" or what is wrong.
std::string jsonToInt(const Json& j, long long lo, long long hi, long long& out);
// The same for the loader's compact values.
std::string valueToFloat(const JsonValue& j, float& out);
std::string valueToInt(const JsonValue& j, long long lo, long long hi, long long& out);

template <>
struct FieldCodec<Vec3> {
  static constexpr const char* name = "vec3";
  static std::string load(Vec3& v, const Json& j, RefResolver&) { return loadFloats(&v.x, 3, j); }
  static std::string loadValue(Vec3& v, const JsonValue& j, RefResolver&) { return loadFloatValues(&v.x, 3, j); }
  static void save(const Vec3& v, Json& out);
  static void copy(Vec3& d, const Vec3& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<Color> {
  static constexpr const char* name = "color";
  static std::string load(Color& v, const Json& j, RefResolver&);
  static std::string loadValue(Color& v, const JsonValue& j, RefResolver&);
  static void save(const Color& v, Json& out);
  static void copy(Color& d, const Color& s, const RefRemap&) { d = s; }
};

// An object reference in a file: the object's file id, else its name.
void saveObjectRef(const SceneObject* o, Json& out);

template <>
struct FieldCodec<Handle<SceneObject>> {
  static constexpr const char* name = "object";
  static std::string load(Handle<SceneObject>& v, const Json& j, RefResolver& r);
  static std::string loadValue(Handle<SceneObject>& v, const JsonValue& j, RefResolver& r);
  static void save(const Handle<SceneObject>& v, Json& out) { saveObjectRef(v.get(), out); }
  static void copy(Handle<SceneObject>& d, const Handle<SceneObject>& s, const RefRemap& m) {
    d = static_cast<SceneObject*>(m.remap(s.get()));
  }
};

std::string componentTypeNameOf(const std::type_info& t);

template <class C>
struct FieldCodec<Handle<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static constexpr const char* name = "component";
  static std::string load(Handle<C>& v, const Json& j, RefResolver& r) { return loadAny<json_access::Tag>(v, j, r); }
  static std::string loadValue(Handle<C>& v, const JsonValue& j, RefResolver& r) {
    return loadAny<value_access::Tag>(v, j, r);
  }
  template <class Access, class J>
  static std::string loadAny(Handle<C>& v, const J& j, RefResolver& r) {
    if (Access::isNull(j)) {
      v.reset();
      return "";
    }
    if (!Access::isString(j)) return "expected the id of an object carrying the component (a string) or null";
    std::string problem;
    const std::string id = Access::getString(j);
    SceneObject* o = r.resolveObject(id, problem);
    if (!o) return problem;
    C* c = o->getComponent<C>();
    if (!c) return "object \"" + id + "\" has no " + componentTypeNameOf(typeid(C));
    v = c;
    return "";
  }
  static void save(const Handle<C>& v, Json& out) {
    C* c = v.get();
    saveObjectRef(c ? &static_cast<Component*>(c)->object() : nullptr, out);
  }
  static void copy(Handle<C>& d, const Handle<C>& s, const RefRemap& m) {
    d = static_cast<C*>(static_cast<Component*>(m.remap(s.get())));
  }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static std::string load(std::vector<E>& v, const Json& j, RefResolver& r) {
    if (!json_access::isArray(j)) return "expected an array";
    const size_t n = json_access::size(j);
    std::vector<E> out(n);
    for (size_t i = 0; i < n; ++i) {
      std::string p = FieldCodec<E>::load(out[i], json_access::element(j, i), r);
      if (!p.empty()) return "element " + std::to_string(i) + ": " + p;
    }
    v = std::move(out);
    return "";
  }
  static std::string loadValue(std::vector<E>& v, const JsonValue& j, RefResolver& r) requires HasValueCodec<E> {
    if (!value_access::isArray(j)) return "expected an array";
    const size_t n = value_access::size(j);
    std::vector<E> out(n);
    for (size_t i = 0; i < n; ++i) {
      std::string p = FieldCodec<E>::loadValue(out[i], value_access::element(j, i), r);
      if (!p.empty()) return "element " + std::to_string(i) + ": " + p;
    }
    v = std::move(out);
    return "";
  }
  static void save(const std::vector<E>& v, Json& out) {
    json_access::makeArray(out);
    for (auto& e : v) FieldCodec<E>::save(e, json_access::append(out));
  }
  static void copy(std::vector<E>& d, const std::vector<E>& s, const RefRemap& m) {
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) FieldCodec<E>::copy(d[i], s[i], m);
  }
};

template <class F>
std::string codecTypeName() {
  if constexpr (requires { FieldCodec<F>::name; }) {
    return FieldCodec<F>::name;
  } else {
    return codecTypeName<typename F::value_type>() + "[]";
  }
}

// Enums: stored as their underlying int; files may give the name or the number.
std::string loadEnum(int& v, const Json& j, const std::vector<std::string>& names);
std::string loadEnumValue(int& v, const JsonValue& j, const std::vector<std::string>& names);
void saveEnum(int v, const std::vector<std::string>& names, Json& out);

// ---- builder ---------------------------------------------------------------

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& t) : t_(t) {}

  // Members of a base class of T are accepted too.
  template <class F, class C>
  TypeBuilder& field(const char* name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    FieldDesc d;
    d.name = name;
    d.typeName = codecTypeName<F>();
    d.saveDefaultFn = [member](Json& out) {
      auto fresh = std::make_unique<T>();
      FieldCodec<F>::save((*fresh).*member, out);
    };
    d.loadFn = [member](Component& c, const Json& j, RefResolver& r) {
      return FieldCodec<F>::load(static_cast<T&>(c).*member, j, r);
    };
    if constexpr (HasValueCodec<F>)
      d.loadValueFn = [member](Component& c, const JsonValue& j, RefResolver& r) {
        return FieldCodec<F>::loadValue(static_cast<T&>(c).*member, j, r);
      };
    d.saveFn = [member](const Component& c, Json& out) { FieldCodec<F>::save(static_cast<const T&>(c).*member, out); };
    d.copy = [member](Component& dst, const Component& src, const RefRemap& m) {
      FieldCodec<F>::copy(static_cast<T&>(dst).*member, static_cast<const T&>(src).*member, m);
    };
    d.addressFn = [member](const Component& c) -> const void* { return &(static_cast<const T&>(c).*member); };
    t_.fields.push_back(std::move(d));
    return *this;
  }

  // An enum stored as its underlying int; files may give the name or the number.
  template <class E, class C>
  TypeBuilder& enumField(const char* name, E C::*member, std::vector<std::string> names) {
    static_assert(std::is_base_of_v<C, T>);
    static_assert(std::is_enum_v<E>);
    FieldDesc d;
    d.name = name;
    d.typeName = "enum";
    d.enumNames = names;
    d.saveDefaultFn = [member, names](Json& out) {
      auto fresh = std::make_unique<T>();
      saveEnum(static_cast<int>((*fresh).*member), names, out);
    };
    d.loadFn = [member, names](Component& c, const Json& j, RefResolver&) -> std::string {
      int v = 0;
      std::string p = loadEnum(v, j, names);
      if (!p.empty()) return p;
      static_cast<T&>(c).*member = static_cast<E>(v);
      return "";
    };
    d.loadValueFn = [member, names](Component& c, const JsonValue& j, RefResolver&) -> std::string {
      int v = 0;
      std::string p = loadEnumValue(v, j, names);
      if (!p.empty()) return p;
      static_cast<T&>(c).*member = static_cast<E>(v);
      return "";
    };
    d.saveFn = [member, names](const Component& c, Json& out) {
      saveEnum(static_cast<int>(static_cast<const T&>(c).*member), names, out);
    };
    d.copy = [member](Component& dst, const Component& src, const RefRemap&) {
      static_cast<T&>(dst).*member = static_cast<const T&>(src).*member;
    };
    t_.fields.push_back(std::move(d));
    return *this;
  }

  // A load-time rule (see CheckContext); one per type.
  TypeBuilder& check(void (*fn)(const T&, CheckContext&)) {
    t_.check = [fn](const Component& c, CheckContext& ctx) { fn(static_cast<const T&>(c), ctx); };
    return *this;
  }
  TypeBuilder& op(const char* name, void (T::*fn)()) {
    OpDesc d;
    d.name = name;
    d.callFn = [fn](Component& c, const Json&) {
      (static_cast<T&>(c).*fn)();
      return std::string();
    };
    t_.ops.push_back(std::move(d));
    return *this;
  }
  template <class A>
  TypeBuilder& op(const char* name, void (T::*fn)(A)) {
    using Arg = std::decay_t<A>;
    OpDesc d;
    d.name = name;
    d.argType = codecTypeName<Arg>();
    d.callFn = [fn](Component& c, const Json& j) -> std::string {
      Arg a{};
      struct NoRefs : RefResolver {
        SceneObject* resolveObject(const std::string&, std::string& p) override {
          p = "operations take no object arguments";
          return nullptr;
        }
      } none;
      std::string p = FieldCodec<Arg>::load(a, j, none);
      if (!p.empty()) return p;
      (static_cast<T&>(c).*fn)(a);
      return "";
    };
    t_.ops.push_back(std::move(d));
    return *this;
  }

 private:
  ComponentType& t_;
};

template <class T>
const ComponentType& makeComponentType(const char* name) {
  auto* t = new ComponentType();  // lives for the whole process
  t->name = name;
  t->create = [] { return std::make_unique<T>(); };
  t->cppType = &typeid(T);
  t->hasUpdate = !std::is_same_v<decltype(&T::update), decltype(&Component::update)>;
  t->hasFixedUpdate = !std::is_same_v<decltype(&T::fixedUpdate), decltype(&Component::fixedUpdate)>;
  t->hasLateUpdate = !std::is_same_v<decltype(&T::lateUpdate), decltype(&Component::lateUpdate)>;
  t->hasTriggerStay = !std::is_same_v<decltype(&T::onTriggerStay), decltype(&Component::onTriggerStay)>;
  {
    TypeBuilder<T> b(*t);
    T::describe(b);
  }
  ComponentRegistry::add(*t);
  return *t;
}

}  // namespace haul

#define HAUL_COMPONENT(T)                              \
 public:                                               \
  static const ::haul::ComponentType& staticType();    \
  const ::haul::ComponentType& type() const override { \
    return staticType();                               \
  }                                                    \
  static void describe(::haul::TypeBuilder<T>& t);     \
                                                       \
 private:

#define HAUL_REGISTER_COMPONENT(T)                                               \
  const ::haul::ComponentType& T::staticType() {                                 \
    static const ::haul::ComponentType& type = ::haul::makeComponentType<T>(#T); \
    return type;                                                                 \
  }
