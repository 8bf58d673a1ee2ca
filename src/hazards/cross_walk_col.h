// A crosswalk's arming trigger: set once the truck drives into it.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class CrossWalkCol : public Component {
  HAUL_COMPONENT(CrossWalkCol)
 public:
  bool isAct = false;  // never reset while the level lives

  void onTriggerEnter(Shape& other) override;
};

}  // namespace haul
