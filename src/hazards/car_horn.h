// A horn trigger: honks when the truck's look-ahead object reaches it.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class CarHorn : public Component {
  HAUL_COMPONENT(CarHorn)
 public:
  void onTriggerEnter(Shape& other) override;
};

}  // namespace haul
