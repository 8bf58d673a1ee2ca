// The finish line: stores the run's score and its triple and ends the run
// (Final from level 19 on).
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class PlayerController;

class FinishCol : public Component {
  HAUL_COMPONENT(FinishCol)
 public:
  Handle<PlayerController> player;
  void start() override;
  void onTriggerEnter(Shape& other) override;
};

}  // namespace haul
