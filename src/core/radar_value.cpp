// Radar and sell-wall settings.
#include "core/radar_value.h"

namespace haul {

// Describes one integer per component, the number the truck's PlayerController reads on entering a
// trigger that carries it.
HAUL_REGISTER_COMPONENT(RadarValue)
void RadarValue::describe(TypeBuilder<RadarValue>& t) {
  t.field("Limit", &RadarValue::Limit);
}

HAUL_REGISTER_COMPONENT(WallValue)
void WallValue::describe(TypeBuilder<WallValue>& t) {
  t.field("Value", &WallValue::Value);
}

}  // namespace haul
