// Settings read by the truck from tagged trigger objects: a speed radar's
// limit (miles per hour) and a sell wall's price per piece of cargo.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class RadarValue : public Component {
  HAUL_COMPONENT(RadarValue)
 public:
  int Limit = 0;
};

class WallValue : public Component {
  HAUL_COMPONENT(WallValue)
 public:
  int Value = 0;
};

}  // namespace haul
