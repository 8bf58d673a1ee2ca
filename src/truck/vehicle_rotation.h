// Leans the truck body into swipes during a run; levels it when the finger
// lifts, eases it back while the finger rests, and holds it level in the
// finish area.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class PlayerController;

class VehicleRotation : public Component {
  HAUL_COMPONENT(VehicleRotation)
 public:
  Handle<PlayerController> player;
  float _rotationSpeed = 0.5f;
  void start() override;
  void update() override;
};

}  // namespace haul
