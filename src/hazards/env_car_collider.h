// An arming trigger for a roadside machine: set once the truck enters it.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class EnvCarCollider : public Component {
  HAUL_COMPONENT(EnvCarCollider)
 public:
  bool isAct = false;  // never reset

  void onTriggerEnter(Shape& other) override;
};

}  // namespace haul
