// The far side of a crosswalk: pedestrians reaching it are switched off.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class CrossWalkEnd : public Component {
  HAUL_COMPONENT(CrossWalkEnd)
 public:
  void onTriggerEnter(Shape& other) override;
};

}  // namespace haul
