// The start screen: any tap loads the stored level.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class TaptoStart : public Component {
  HAUL_COMPONENT(TaptoStart)
 public:
  void TapStart();
  void awake() override;
  void update() override;
};

}  // namespace haul
