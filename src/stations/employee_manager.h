// On the very first run (a fresh store that no other first-run step has
// marked yet) places the first employee on its road and marks the store.
#pragma once

#include <vector>

#include "platform/object/component_type.h"

namespace haul {

class RoadPath;

class EmployeeManager : public Component {
  HAUL_COMPONENT(EmployeeManager)
 public:
  std::vector<Handle<SceneObject>> Emplooyes;  // entry 0: the employee template
  std::vector<Handle<RoadPath>> Paths;         // entry 0: the employee's road

  void start() override;
};

}  // namespace haul
