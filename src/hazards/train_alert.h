// The crossing bell: rings when the truck's look-ahead object reaches it.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class TrainAlert : public Component {
  HAUL_COMPONENT(TrainAlert)
 public:
  void onTriggerEnter(Shape& other) override;
};

}  // namespace haul
