// A three-lane traffic spawner: every second it clones one of four
// ambient-car templates at one of three waypoints, both drawn at random
// (template first), and sends it along `direction`.
#pragma once

#include <vector>

#include "platform/object/component_type.h"

namespace haul {

class CarInstantiate3Way : public Component {
  HAUL_COMPONENT(CarInstantiate3Way)
 public:
  static constexpr float kPeriod = 1.0f;
  static constexpr size_t kWayPoints = 3;  // entries of WayPoints drawn from

  float elapsed = 0;                           // spawn timer
  std::vector<Handle<SceneObject>> Cars;       // templates; entries 0..3 are drawn from
  std::vector<Handle<SceneObject>> WayPoints;  // spawn positions; entries 0..2 are drawn from
  int direction = 0;                           // direction code of every clone
  float angle = 0;                             // yaw of every clone, degrees

  void update() override;
};

}  // namespace haul
