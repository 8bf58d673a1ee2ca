// Restart, next level with its loading panel, reset, and the tripled reward.
#pragma once

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class CoinsManagerFinish;

class LevelSpawner : public Component {
  HAUL_COMPONENT(LevelSpawner)
 public:
  Handle<SceneObject> Loading;
  Handle<CoinsManagerFinish> coinsManagerFinish;

  void CurrentLevel();
  void CurrentFirstLevel();
  void NextLevel();
  void ResetLevel();
  void RewardNextLevel();

  void awake() override;

 private:
  Routine nextLevelAfterLoading();
  Routine rewardedNextLevel();
  Routine lowerAddScore();
  bool rewardTaken_ = false;
};

}  // namespace haul
