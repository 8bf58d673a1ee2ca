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
#pragma once

#include <algorithm>
#include <climits>
#include <functional>
#include <typeinfo>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/math/math.h"
#include "platform/object/component.h"
#include "platform/object/handle.h"
#include "platform/object/scene_object.h"

namespace haul {

using Json = nlohmann::json;

// Resolves references while a file is loaded.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // The object with this id (or "prefab:NAME" template); nullptr and a
  // problem sentence when there is none.
  virtual SceneObject* resolveObject(const std::string& id, std::string& problem) = 0;
};

// Maps objects of a cloned hierarchy to their copies; others map to themselves.
class RefRemap {
 public:
  virtual ~RefRemap() = default;
  virtual Object* remap(Object* original) const = 0;
};

struct FieldDesc {
  std::string name;
  std::string typeName;  // "int", "float", "bool", "string", "vec3", "color", "enum", "object", a component type name, or "T[]"
  Json defaultValue;
  std::vector<std::string> enumNames;  // for enums
  // Sets the field from JSON; returns "" or what is wrong with the value.
  std::function<std::string(Component&, const Json&, RefResolver&)> load;
  std::function<Json(const Component&)> toJson;
  std::function<void(Component& dst, const Component& src, const RefRemap&)> copy;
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
  std::function<std::string(Component&, const Json& arg)> call;
};

struct ComponentType {
  std::string name;
  std::vector<FieldDesc> fields;
  std::vector<OpDesc> ops;
  std::function<std::unique_ptr<Component>()> create;
  const std::type_info* cppType = nullptr;
  std::function<void(const Component&, CheckContext&)> check;  // optional
  bool hasUpdate = false, hasFixedUpdate = false, hasLateUpdate = false;

  const FieldDesc* field(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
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

// ---- field codecs --------------------------------------------------------

template <class F, class = void>
struct FieldCodec;

template <>
struct FieldCodec<int> {
  static constexpr const char* name = "int";
  static std::string load(int& v, const Json& j, RefResolver&) {
    if (!j.is_number_integer()) return "expected an integer";
    auto x = j.get<long long>();
    if (x < INT32_MIN || x > INT32_MAX) return "integer out of range";
    v = static_cast<int>(x);
    return "";
  }
  static Json save(const int& v) { return v; }
  static void copy(int& d, const int& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<float> {
  static constexpr const char* name = "float";
  static std::string load(float& v, const Json& j, RefResolver&) {
    if (!j.is_number()) return "expected a number";
    v = j.get<float>();
    return "";
  }
  static Json save(const float& v) { return v; }
  static void copy(float& d, const float& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<bool> {
  static constexpr const char* name = "bool";
  static std::string load(bool& v, const Json& j, RefResolver&) {
    if (!j.is_boolean()) return "expected true or false";
    v = j.get<bool>();
    return "";
  }
  static Json save(const bool& v) { return v; }
  static void copy(bool& d, const bool& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
  static constexpr const char* name = "string";
  static std::string load(std::string& v, const Json& j, RefResolver&) {
    if (!j.is_string()) return "expected a string";
    v = j.get<std::string>();
    return "";
  }
  static Json save(const std::string& v) { return v; }
  static void copy(std::string& d, const std::string& s, const RefRemap&) { d = s; }
};

std::string loadFloats(float* out, int n, const Json& j);

template <>
struct FieldCodec<Vec3> {
  static constexpr const char* name = "vec3";
  static std::string load(Vec3& v, const Json& j, RefResolver&) { return loadFloats(&v.x, 3, j); }
  static Json save(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
  static void copy(Vec3& d, const Vec3& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<Color> {
  static constexpr const char* name = "color";
  static std::string load(Color& v, const Json& j, RefResolver&);
  static Json save(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
  static void copy(Color& d, const Color& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<Handle<SceneObject>> {
  static constexpr const char* name = "object";
  static std::string load(Handle<SceneObject>& v, const Json& j, RefResolver& r) {
    if (j.is_null()) {
      v.reset();
      return "";
    }
    if (!j.is_string()) return "expected an object id (a string) or null";
    std::string problem;
    SceneObject* o = r.resolveObject(j.get<std::string>(), problem);
    if (!o) return problem;
    v = o;
    return "";
  }
  static Json save(const Handle<SceneObject>& v) {
    SceneObject* o = v.get();
    if (!o) return nullptr;
    return o->fileId().empty() ? Json(o->name()) : Json(o->fileId());
  }
  static void copy(Handle<SceneObject>& d, const Handle<SceneObject>& s, const RefRemap& m) {
    d = static_cast<SceneObject*>(m.remap(s.get()));
  }
};

std::string componentTypeNameOf(const std::type_info& t);

template <class C>
struct FieldCodec<Handle<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static constexpr const char* name = "component";
  static std::string load(Handle<C>& v, const Json& j, RefResolver& r) {
    if (j.is_null()) {
      v.reset();
      return "";
    }
    if (!j.is_string()) return "expected the id of an object carrying the component (a string) or null";
    std::string problem;
    SceneObject* o = r.resolveObject(j.get<std::string>(), problem);
    if (!o) return problem;
    C* c = o->getComponent<C>();
    if (!c) return "object \"" + j.get<std::string>() + "\" has no " + componentTypeNameOf(typeid(C));
    v = c;
    return "";
  }
  static Json save(const Handle<C>& v) {
    C* c = v.get();
    if (!c) return nullptr;
    SceneObject& o = static_cast<Component*>(c)->object();
    return o.fileId().empty() ? Json(o.name()) : Json(o.fileId());
  }
  static void copy(Handle<C>& d, const Handle<C>& s, const RefRemap& m) {
    d = static_cast<C*>(static_cast<Component*>(m.remap(s.get())));
  }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static std::string load(std::vector<E>& v, const Json& j, RefResolver& r) {
    if (!j.is_array()) return "expected an array";
    std::vector<E> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      std::string p = FieldCodec<E>::load(out[i], j[i], r);
      if (!p.empty()) return "element " + std::to_string(i) + ": " + p;
    }
    v = std::move(out);
    return "";
  }
  static Json save(const std::vector<E>& v) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(FieldCodec<E>::save(e));
    return a;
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
    d.defaultValue = FieldCodec<F>::save(probe().*member);
    d.load = [member](Component& c, const Json& j, RefResolver& r) {
      return FieldCodec<F>::load(static_cast<T&>(c).*member, j, r);
    };
    d.toJson = [member](const Component& c) { return FieldCodec<F>::save(static_cast<const T&>(c).*member); };
    d.copy = [member](Component& dst, const Component& src, const RefRemap& m) {
      FieldCodec<F>::copy(static_cast<T&>(dst).*member, static_cast<const T&>(src).*member, m);
    };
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
    d.defaultValue = enumToJson(static_cast<int>(probe().*member), names);
    d.load = [member, names](Component& c, const Json& j, RefResolver&) -> std::string {
      int v = 0;
      if (j.is_number_integer()) {
        v = j.get<int>();
      } else if (j.is_string()) {
        auto it = std::find(names.begin(), names.end(), j.get<std::string>());
        if (it == names.end()) return "unknown value \"" + j.get<std::string>() + "\"";
        v = static_cast<int>(it - names.begin());
      } else {
        return "expected a name or an integer";
      }
      static_cast<T&>(c).*member = static_cast<E>(v);
      return "";
    };
    d.toJson = [member, names](const Component& c) {
      return enumToJson(static_cast<int>(static_cast<const T&>(c).*member), names);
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
    t_.ops.push_back({name, "", [fn](Component& c, const Json&) {
                        (static_cast<T&>(c).*fn)();
                        return std::string();
                      }});
    return *this;
  }
  template <class A>
  TypeBuilder& op(const char* name, void (T::*fn)(A)) {
    using Arg = std::decay_t<A>;
    OpDesc d;
    d.name = name;
    d.argType = codecTypeName<Arg>();
    d.call = [fn](Component& c, const Json& j) -> std::string {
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
  static Json enumToJson(int v, const std::vector<std::string>& names) {
    if (v >= 0 && v < static_cast<int>(names.size())) return names[static_cast<size_t>(v)];
    return v;
  }
  T& probe() {
    if (!probe_) probe_ = std::make_unique<T>();
    return *probe_;
  }
  ComponentType& t_;
  std::unique_ptr<T> probe_;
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
  {
    TypeBuilder<T> b(*t);
    T::describe(b);
  }
  ComponentRegistry::add(*t);
  return *t;
}

}  // namespace haul

#define HAUL_COMPONENT(T)                                                             \
 public:                                                                              \
  static const ::haul::ComponentType& staticType();                                   \
  const ::haul::ComponentType& type() const override { return staticType(); }        \
  static void describe(::haul::TypeBuilder<T>& t);                                    \
                                                                                      \
 private:

#define HAUL_REGISTER_COMPONENT(T)                                                    \
  const ::haul::ComponentType& T::staticType() {                                      \
    static const ::haul::ComponentType& type = ::haul::makeComponentType<T>(#T);      \
    return type;                                                                      \
  }
