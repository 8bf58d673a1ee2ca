// A puff of smoke cloned where something happened (a customer who gave up,
// a merge): it removes its own object `lifetime` seconds after its first
// frame, once its particles have faded, so repeated puffs never pile up.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class SmokePuff : public Component {
  HAUL_COMPONENT(SmokePuff)
 public:
  float lifetime = 2;

  void update() override;

 private:
  float age_ = 0;
};

}  // namespace haul
