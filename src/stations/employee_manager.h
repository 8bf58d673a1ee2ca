// On the very first run (a store that no first-run step had marked when the
// scene was created) places the first employee on its road and marks the
// store. The employee is a carrier: a tier-1..3 car template that the
// stations serve and the road manager drives with the other cars.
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

  void awake() override;
  void start() override;

 private:
  // Decided when the scene is created: the road manager's first frame marks
  // the store as well, and which first frame runs first must not decide
  // whether the employee comes.
  bool firstRun_ = false;
};

}  // namespace haul
