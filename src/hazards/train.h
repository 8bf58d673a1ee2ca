// The train: once running, it slides along world X toward `direction`,
// starting a new 20-s tween from where it is on every frame, so it covers a
// fixed share of the remaining way per second and slows as it nears the end.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class Train : public Component {
  HAUL_COMPONENT(Train)
 public:
  static constexpr float kTweenSeconds = 20.0f;

  bool isAct = false;   // running; set by TrainPoint
  float direction = 0;  // the world X coordinate it moves to (a position, not a sign)

  void update() override;
};

}  // namespace haul
