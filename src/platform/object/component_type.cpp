// The registry of component types, and the codecs of the basic field types:
// the one place of the object model that knows the JSON library.
#include "platform/object/component_type.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/scenefile/json_doc.h"

namespace haul {
namespace {
// Looked up by a view of the name (the loader's file text): no string is
// made for a look-up.
struct NameHash {
  using is_transparent = void;
  // The standard gives a string and a view of the same text equal hashes, which is what lets a
  // view find a std::string key.
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// Holds the same types twice: in order of registration for listing, and by name for look-up. The
// pointers do not own the types.
struct Registry {
  std::vector<const ComponentType*> all;
  std::unordered_map<std::string, const ComponentType*, NameHash, std::equal_to<>> byName;
};
// Built on the first call, so a type can be registered during static initialization whatever order
// the source files are initialized in.
Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

// Returns nullptr for a name that was not registered.
const ComponentType* ComponentRegistry::find(std::string_view name) {
  auto& r = registry();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

// The first registration of a name wins and later ones are ignored, which keeps the list free of
// duplicate names. Only the address is kept, so the type must outlive its use through the
// registry.
void ComponentRegistry::add(const ComponentType& type) {
  auto& r = registry();
  if (r.byName.count(type.name)) return;
  r.byName[type.name] = &type;
  r.all.push_back(&type);
}

const std::vector<const ComponentType*>& ComponentRegistry::all() {
  return registry().all;
}

// Searches the list linearly by C++ class, passing over entries with no cppType. A class that is
// not registered gets the implementation's own type name, which may not be readable.
std::string componentTypeNameOf(const std::type_info& t) {
  for (auto* c : registry().all)
    if (c->cppType && *c->cppType == t) return c->name;
  return t.name();
}

// The value starts as JSON null and is filled by the field's own save function.
Json FieldDesc::toJson(const Component& c) const {
  Json j;
  saveFn(c, j);
  return j;
}

Json FieldDesc::defaultValue() const {
  Json j;
  saveDefaultFn(j);
  return j;
}

namespace json_access {
bool isNull(const Json& j) {
  return j.is_null();
}
bool isString(const Json& j) {
  return j.is_string();
}
bool isArray(const Json& j) {
  return j.is_array();
}
// True for signed and unsigned integers alike; a number written as 3.0 is parsed as floating point
// and does not count.
bool isInteger(const Json& j) {
  return j.is_number_integer();
}
// The library throws if the value is not a string, so isString() has to be asked first.
std::string getString(const Json& j) {
  return j.get<std::string>();
}
size_t size(const Json& j) {
  return j.size();
}
// The library does not check the index on a const array, so i must be below size().
const Json& element(const Json& j, size_t i) {
  return j[i];
}
void setNull(Json& out) {
  out = nullptr;
}
void setString(Json& out, const std::string& s) {
  out = s;
}
void setInteger(Json& out, long long v) {
  out = v;
}
void makeArray(Json& out) {
  out = Json::array();
}
// Adds a null slot for the caller to fill in place. The reference lasts only until the next
// append, which may move the array's elements.
Json& append(Json& array) {
  array.push_back(nullptr);
  return array.back();
}
}  // namespace json_access

// Like the other loaders here, returns an empty string on success and otherwise the problem in
// words. out is written only on success. 1e39 is a finite double but exceeds the float maximum of
// about 3.4e38, so it is refused.
std::string jsonToFloat(const Json& j, float& out) {
  if (!j.is_number()) return "expected a number";
  double d = j.get<double>();
  // Converting a double outside the float range is undefined, and an
  // infinite field breaks the game later: both are refused here.
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return "number out of range of a float";
  out = static_cast<float>(d);
  return "";
}

// Accepts lo to hi inclusive and leaves out alone on failure. For an int field, 3000000000 is
// stopped by the hi limit of 2147483647 and -3000000000 by the lo limit.
std::string jsonToInt(const Json& j, long long lo, long long hi, long long& out) {
  if (!j.is_number_integer()) return "expected an integer";
  // A number above the signed 64-bit range arrives unsigned; reading it as
  // signed would wrap.
  if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(hi))
    return "integer out of range";
  long long x = j.get<long long>();
  if (x < lo || x > hi) return "integer out of range";
  out = x;
  return "";
}

std::string FieldCodec<int>::load(int& v, const Json& j, RefResolver&) {
  long long x = 0;
  // Checked against the 32-bit limits while still 64 bits wide, so the cast below cannot lose
  // anything.
  std::string p = jsonToInt(j, INT32_MIN, INT32_MAX, x);
  if (!p.empty()) return p;
  v = static_cast<int>(x);
  return "";
}
void FieldCodec<int>::save(const int& v, Json& out) {
  out = v;
}

std::string FieldCodec<float>::load(float& v, const Json& j, RefResolver&) {
  return jsonToFloat(j, v);
}
void FieldCodec<float>::save(const float& v, Json& out) {
  out = v;
}

std::string FieldCodec<bool>::load(bool& v, const Json& j, RefResolver&) {
  if (!j.is_boolean()) return "expected true or false";
  v = j.get<bool>();
  return "";
}
void FieldCodec<bool>::save(const bool& v, Json& out) {
  out = v;
}

std::string FieldCodec<std::string>::load(std::string& v, const Json& j, RefResolver&) {
  if (!j.is_string()) return "expected a string";
  v = j.get<std::string>();
  return "";
}
void FieldCodec<std::string>::save(const std::string& v, Json& out) {
  out = v;
}

void FieldCodec<Vec3>::save(const Vec3& v, Json& out) {
  out = Json::array({v.x, v.y, v.z});
}
// Alpha is written even when it is 1, so a saved colour has four components although load() also
// takes three.
void FieldCodec<Color>::save(const Color& v, Json& out) {
  out = Json::array({v.r, v.g, v.b, v.a});
}

// No object is written as null. The file id is preferred, and the name stands in when the object
// has none.
void saveObjectRef(const SceneObject* o, Json& out) {
  if (!o)
    out = nullptr;
  else
    out = o->fileId().empty() ? o->name() : o->fileId();
}

// Null is a valid value that clears the handle, while an id the resolver cannot find is an error
// that leaves the old handle in place.
std::string FieldCodec<Handle<SceneObject>>::load(Handle<SceneObject>& v, const Json& j, RefResolver& r) {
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

// An enum's value is its position in names, and either the exact name or the number is accepted.
// With three names, the third name and 2 both store 2, while 3 is refused with "integer out of
// range (0 to 2)".
std::string loadEnum(int& v, const Json& j, const std::vector<std::string>& names) {
  if (j.is_number_integer()) {
    long long x = 0;
    std::string p = jsonToInt(j, 0, static_cast<long long>(names.size()) - 1, x);
    if (!p.empty()) return p + " (0 to " + std::to_string(static_cast<long long>(names.size()) - 1) + ")";
    v = static_cast<int>(x);
  } else if (j.is_string()) {
    auto it = std::find(names.begin(), names.end(), j.get<std::string>());
    if (it == names.end()) return "unknown value \"" + j.get<std::string>() + "\"";
    v = static_cast<int>(it - names.begin());
  } else {
    return "expected a name or an integer";
  }
  return "";
}

void saveEnum(int v, const std::vector<std::string>& names, Json& out) {
  // The range test guards the index; a value without a name is written as its number.
  if (v >= 0 && v < static_cast<int>(names.size()))
    out = names[static_cast<size_t>(v)];
  else
    out = v;
}

// out must have room for n floats. They are stored one at a time, so when an element fails, those
// before it have already been overwritten.
std::string loadFloats(float* out, int n, const Json& j) {
  if (!j.is_array() || static_cast<int>(j.size()) != n) return "expected an array of " + std::to_string(n) + " numbers";
  for (int i = 0; i < n; ++i) {
    if (!j[static_cast<size_t>(i)].is_number()) return "expected an array of " + std::to_string(n) + " numbers";
    std::string p = jsonToFloat(j[static_cast<size_t>(i)], out[i]);
    if (!p.empty()) return "element " + std::to_string(i) + ": " + p;
  }
  return "";
}

namespace {
// "#rrggbb" or "#rrggbbaa" into `v` (each pair of hex digits over 255);
// false, leaving `v`, for any other text. Scene files name many colours.
bool hexColor(std::string_view s, Color& v) {
  // The length is tested first, so the first character of an empty text is not read.
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Alpha starts at 1, so six digits give an opaque colour.
  float part[4] = {0, 0, 0, 1};
  // Runs three times for 7 characters and four times for 9. "#ff8000" gives 255 / 255 = 1, 128 /
  // 255 = 0.502 and 0.
  for (size_t k = 0; 1 + 2 * k < s.size(); ++k) {
    const int hi = nibble(s[1 + 2 * k]), lo = nibble(s[2 + 2 * k]);
    if (hi < 0 || lo < 0) return false;
    part[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  v = {part[0], part[1], part[2], part[3]};
  return true;
}
}  // namespace

std::string FieldCodec<Color>::load(Color& v, const Json& j, RefResolver&) {
  if (j.is_string()) {
    // "#rrggbb" or "#rrggbbaa"
    if (hexColor(j.get_ref<const std::string&>(), v)) return "";
    return "expected a colour as \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]";
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Components are gathered here first, so a bad one leaves v unchanged, and a three-element
    // array keeps alpha at 1. Numbers outside 0 to 1 are accepted as they are.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return "expected colour components as numbers";
      std::string p = jsonToFloat(j[i], c[i]);
      if (!p.empty()) return "component " + std::to_string(i) + ": " + p;
    }
    v = {c[0], c[1], c[2], c[3]};
    return "";
  }
  return "expected a colour as \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]";
}

// ---- the same codecs on the loader's compact values ------------------------
// Each reads like its nlohmann twin above and says the same words.

namespace value_access {
// These offer the same reading calls as json_access, under the same names; there are no writing
// ones, since saving goes through Json.
bool isNull(const JsonValue& j) {
  return j.isNull();
}
bool isString(const JsonValue& j) {
  return j.isString();
}
bool isArray(const JsonValue& j) {
  return j.isArray();
}
std::string getString(const JsonValue& j) {
  return std::string(j.string());
}
size_t size(const JsonValue& j) {
  return j.size();
}
const JsonValue& element(const JsonValue& j, size_t i) {
  return j[i];
}
}  // namespace value_access

std::string valueToFloat(const JsonValue& j, float& out) {
  if (!j.isNumber()) return "expected a number";
  double d = j.asDouble();
  // Must keep the same limits as jsonToFloat(), or a number would load from one representation and
  // fail from the other.
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return "number out of range of a float";
  out = static_cast<float>(d);
  return "";
}

std::string valueToInt(const JsonValue& j, long long lo, long long hi, long long& out) {
  if (!j.isInteger()) return "expected an integer";
  // Tested as unsigned before asInt64() is called, for the same reason as in jsonToInt().
  if (j.isUnsigned() && j.asUint64() > static_cast<unsigned long long>(hi)) return "integer out of range";
  long long x = j.asInt64();
  if (x < lo || x > hi) return "integer out of range";
  out = x;
  return "";
}

std::string FieldCodec<int>::loadValue(int& v, const JsonValue& j, RefResolver&) {
  long long x = 0;
  std::string p = valueToInt(j, INT32_MIN, INT32_MAX, x);
  if (!p.empty()) return p;
  v = static_cast<int>(x);
  return "";
}

std::string FieldCodec<float>::loadValue(float& v, const JsonValue& j, RefResolver&) {
  return valueToFloat(j, v);
}

std::string FieldCodec<bool>::loadValue(bool& v, const JsonValue& j, RefResolver&) {
  if (!j.isBoolean()) return "expected true or false";
  v = j.boolean();
  return "";
}

std::string FieldCodec<std::string>::loadValue(std::string& v, const JsonValue& j, RefResolver&) {
  if (!j.isString()) return "expected a string";
  // Copies the characters into the field's own string, so the field does not depend on the
  // loader's text.
  v.assign(j.string());
  return "";
}

std::string FieldCodec<Handle<SceneObject>>::loadValue(Handle<SceneObject>& v, const JsonValue& j, RefResolver& r) {
  if (j.isNull()) {
    v.reset();
    return "";
  }
  if (!j.isString()) return "expected an object id (a string) or null";
  std::string problem;
  // The resolver fills a temporary handle, so a failed look-up cannot disturb v. Unlike load(),
  // which gets an object pointer, this receives the handle itself and a success flag.
  Handle<SceneObject> h;
  if (!r.resolveHandle(j.string(), h, problem)) return problem;
  v = h;
  return "";
}

std::string loadEnumValue(int& v, const JsonValue& j, const std::vector<std::string>& names) {
  if (j.isInteger()) {
    long long x = 0;
    // An empty list of names makes the upper limit -1, so every integer is refused.
    std::string p = valueToInt(j, 0, static_cast<long long>(names.size()) - 1, x);
    if (!p.empty()) return p + " (0 to " + std::to_string(static_cast<long long>(names.size()) - 1) + ")";
    v = static_cast<int>(x);
  } else if (j.isString()) {
    auto it = std::find(names.begin(), names.end(), j.string());
    if (it == names.end()) return "unknown value \"" + std::string(j.string()) + "\"";
    v = static_cast<int>(it - names.begin());
  } else {
    return "expected a name or an integer";
  }
  return "";
}

// As in loadFloats(), a failure part way leaves the earlier elements of out already replaced.
std::string loadFloatValues(float* out, int n, const JsonValue& j) {
  if (!j.isArray() || static_cast<int>(j.size()) != n) return "expected an array of " + std::to_string(n) + " numbers";
  for (int i = 0; i < n; ++i) {
    if (!j[static_cast<size_t>(i)].isNumber()) return "expected an array of " + std::to_string(n) + " numbers";
    std::string p = valueToFloat(j[static_cast<size_t>(i)], out[i]);
    // The index in the message counts from 0: a bad second number is reported as "element 1: "
    // followed by the reason.
    if (!p.empty()) return "element " + std::to_string(i) + ": " + p;
  }
  return "";
}

std::string FieldCodec<Color>::loadValue(Color& v, const JsonValue& j, RefResolver&) {
  if (j.isString()) {
    // "#rrggbb" or "#rrggbbaa"
    if (hexColor(j.string(), v)) return "";
    return "expected a colour as \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]";
  }
  if (j.isArray() && (j.size() == 3 || j.size() == 4)) {
    // Filled completely before v is assigned, as in load(); the fourth entry stays 1 when only
    // three numbers are given.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].isNumber()) return "expected colour components as numbers";
      std::string p = valueToFloat(j[i], c[i]);
      if (!p.empty()) return "component " + std::to_string(i) + ": " + p;
    }
    v = {c[0], c[1], c[2], c[3]};
    return "";
  }
  return "expected a colour as \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]";
}

}  // namespace haul
