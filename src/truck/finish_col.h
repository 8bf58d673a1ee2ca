// The finish line: stores the run's score and its triple and ends the run
// (Final from level 19 on).
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class PlayerController;

class FinishCol : public Component {
  HAUL_COMPONENT(FinishCol)
 public:
  // From this level on the finish line ends the run in Final (a tap replays
  // the level) instead of Finish (whose panel loads the next level).
  static constexpr int kFinalLevel = 19;
  Handle<PlayerController> player;
  void start() override;
  void onTriggerEnter(Shape& other) override;
};

}  // namespace haul
