// Spawns the customers of one order type onto their road, one a second,
// while fewer of that type are on the road than the stored customer limit.
#pragma once

#include <vector>

#include "platform/object/component_type.h"

namespace haul {

class RoadPath;

class CustomerManager : public Component {
  HAUL_COMPONENT(CustomerManager)
 public:
  std::vector<Handle<SceneObject>> Customers;  // eight customer templates, one drawn per spawn
  std::vector<Handle<RoadPath>> Paths;         // entry 0: the customers' road
  int CustomerCapacity = 15;
  int orderPointType = 1;                         // the order type 1..3 spawned here
  float elapsed = 0, elapsed2 = 0, elapsed3 = 0;  // spawn timers of types 1, 2, 3

  static constexpr int kTemplates = 8;
  static constexpr float kSpawnSeconds = 1;

  void update() override;

 private:
  void spawn();
};

}  // namespace haul
