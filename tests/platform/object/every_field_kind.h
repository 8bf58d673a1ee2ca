// A component with a field of every kind the builder supports, described in
// a source file that does not include the JSON library (every_field_kind.cpp).
#pragma once

#include <string>
#include <vector>

#include "platform/object/component_type.h"

namespace haul::testing {

class EveryFieldKind : public Component {
  HAUL_COMPONENT(EveryFieldKind)
 public:
  enum class Mode { Idle, Run, Stop };
  int count = 7;
  float speed = 2.5f;
  bool on = true;
  std::string label = "box";
  Vec3 offset{1, 2, 3};
  Color tint{1, 0, 0, 1};
  Mode mode = Mode::Run;
  Handle<SceneObject> target;
  Handle<EveryFieldKind> peer;
  std::vector<int> steps{1, 2};
  std::vector<Handle<SceneObject>> targets;
  int lastArg = 0;
  int pokes = 0;
  void poke() { ++pokes; }
  void setArg(int v) { lastArg = v; }
};

}  // namespace haul::testing
