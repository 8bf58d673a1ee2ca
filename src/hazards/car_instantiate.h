// A single-lane traffic spawner: every 3 s it clones one of four ambient-car
// templates, drawn at random, at its own position and sends it along
// `direction`.
#pragma once

#include <vector>

#include "platform/object/component_type.h"

namespace haul {

class CarInstantiate : public Component {
  HAUL_COMPONENT(CarInstantiate)
 public:
  static constexpr float kPeriod = 3.0f;
  static constexpr size_t kTemplates = 4;  // entries of Cars drawn from

  float elapsed = 0;                      // spawn timer
  std::vector<Handle<SceneObject>> Cars;  // templates; entries 0..3 are drawn from
  int direction = 0;                      // direction code of every clone
  int angle = 0;                          // yaw of every clone, degrees

  void update() override;
};

// Clones Cars[index] at `position` turned `yawDegrees` about the vertical
// axis, arms the first EnvCarCollider in the clone's hierarchy and gives the
// clone's EnvCar the direction code. Nothing when that entry is missing or
// empty. Returns the clone or nullptr.
SceneObject* spawnAmbientCar(Scene& scene, const std::vector<Handle<SceneObject>>& cars, int index, Vec3 position,
                             float yawDegrees, int direction);

}  // namespace haul
