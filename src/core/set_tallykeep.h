// The launch counter and the first-launch grant.
#pragma once

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class SetTallykeep : public Component {
  HAUL_COMPONENT(SetTallykeep)
 public:
  int launchCount = 0;
  void start() override;

 private:
  Routine grantStartingMoney();
};

}  // namespace haul
