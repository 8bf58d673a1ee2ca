// The reward coin and counter of the finish panel: counts the stored
// "FinishScore3X" into "TotalScore" in chunks of 100, one every 0.1 s.
#pragma once

#include <functional>

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class CoinsManagerFinish : public Component {
  HAUL_COMPONENT(CoinsManagerFinish)
 public:
  Handle<SceneObject> CoinPrefab2;

  void StartCoinMoveRewarded(std::function<void()> onComplete);

 private:
  Routine countReward(Handle<SceneObject> coin, std::function<void()> onComplete);
};

}  // namespace haul
