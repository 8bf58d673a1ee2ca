// Animation controller: named boolean parameters and a playback speed. The
// game sets parameters; the desktop player reads them to move simple rigs
// (see the drawing code). Enabling and disabling is the component's flag.
#pragma once

#include <map>
#include <string>

#include "platform/object/component_type.h"

namespace haul {

class Animator : public Component {
  HAUL_COMPONENT(Animator)
 public:
  float speed = 1;
  void setBool(const std::string& name, bool value) { bools_[name] = value; }
  bool getBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
  }
  const std::map<std::string, bool>& bools() const { return bools_; }
  // Parameters as a field, so files can preset them and watches can read them.
  std::map<std::string, bool> bools_;
};

template <>
struct FieldCodec<std::map<std::string, bool>> {
  static constexpr const char* name = "bools";
  static std::string load(std::map<std::string, bool>& v, const Json& j, RefResolver&);
  static void save(const std::map<std::string, bool>& v, Json& out);
  static void copy(std::map<std::string, bool>& d, const std::map<std::string, bool>& s, const RefRemap&) { d = s; }
};

}  // namespace haul
