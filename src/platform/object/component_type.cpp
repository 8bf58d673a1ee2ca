// The registry of component types and shared codec helpers.
#include "platform/object/component_type.h"

#include <unordered_map>

namespace haul {
namespace {
struct Registry {
  std::vector<const ComponentType*> all;
  std::unordered_map<std::string, const ComponentType*> byName;
};
Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

const ComponentType* ComponentRegistry::find(std::string_view name) {
  auto& r = registry();
  auto it = r.byName.find(std::string(name));
  return it == r.byName.end() ? nullptr : it->second;
}

void ComponentRegistry::add(const ComponentType& type) {
  auto& r = registry();
  if (r.byName.count(type.name)) return;
  r.byName[type.name] = &type;
  r.all.push_back(&type);
}

const std::vector<const ComponentType*>& ComponentRegistry::all() { return registry().all; }

std::string componentTypeNameOf(const std::type_info& t) {
  for (auto* c : registry().all)
    if (c->cppType && *c->cppType == t) return c->name;
  return t.name();
}

std::string loadFloats(float* out, int n, const Json& j) {
  if (!j.is_array() || static_cast<int>(j.size()) != n)
    return "expected an array of " + std::to_string(n) + " numbers";
  for (int i = 0; i < n; ++i) {
    if (!j[static_cast<size_t>(i)].is_number()) return "expected an array of " + std::to_string(n) + " numbers";
    out[i] = j[static_cast<size_t>(i)].get<float>();
  }
  return "";
}

std::string FieldCodec<Color>::load(Color& v, const Json& j, RefResolver&) {
  if (j.is_string()) {
    // "#rrggbb" or "#rrggbbaa"
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      auto hex = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0f; };
      try {
        v = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        return "";
      } catch (...) {
      }
    }
    return "expected a colour as \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]";
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return "expected colour components as numbers";
      c[i] = j[i].get<float>();
    }
    v = {c[0], c[1], c[2], c[3]};
    return "";
  }
  return "expected a colour as \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]";
}

}  // namespace haul
