// Animation controller parameters.
#include "platform/animation/animator.h"

#include <nlohmann/json.hpp>

namespace haul {

// Exposes the animator's speed and boolean parameters as named fields, and converts the parameter
// map to and from a JSON object.
HAUL_REGISTER_COMPONENT(Animator)
void Animator::describe(TypeBuilder<Animator>& t) {
  t.field("speed", &Animator::speed).field("parameters", &Animator::bools_);
}

std::string FieldCodec<std::map<std::string, bool>>::load(std::map<std::string, bool>& v, const Json& j, RefResolver&) {
  if (!j.is_object()) return "expected an object of name: true/false";
  // Entries collect in a local map, so a bad one returns its message with v unchanged; on success
  // v is replaced whole, not merged.
  std::map<std::string, bool> out;
  for (auto& [k, b] : j.items()) {
    if (!b.is_boolean()) return "parameter \"" + k + "\" must be true or false";
    out[k] = b.get<bool>();
  }
  v = std::move(out);
  return "";
}

void FieldCodec<std::map<std::string, bool>>::save(const std::map<std::string, bool>& v, Json& out) {
  out = Json::object();
  for (auto& [k, b] : v) out[k] = b;
}

}  // namespace haul
