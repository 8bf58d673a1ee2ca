// The far end of a traffic lane: ambient cars entering it are destroyed.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class CarInstExit : public Component {
  HAUL_COMPONENT(CarInstExit)
 public:
  void onTriggerEnter(Shape& other) override;
};

}  // namespace haul
