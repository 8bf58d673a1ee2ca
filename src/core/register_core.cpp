// The game flow component types of this folder.
#include "core/register_core.h"

#include "core/ardenvale.h"
#include "core/coins_manager_finish.h"
#include "core/game_manager.h"
#include "core/level_spawner.h"
#include "core/load_scene.h"
#include "core/main_scene_manager.h"
#include "core/money_popup.h"
#include "core/path_follower.h"
#include "core/player_controller.h"
#include "core/radar_value.h"
#include "core/score_manager.h"
#include "core/set_tallykeep.h"
#include "core/sound_manager.h"
#include "core/tapto_start.h"
#include "core/viewrig_switcher.h"

namespace haul {

// Calls staticType() on the flow types one after another and drops what it returns, so the calls
// are made for their effect alone. The last step passes on the address of
// Ardenvale::initializeOnLoad instead of calling it.
void registerCoreComponents() {
  ScoreManager::staticType();
  PlayerController::staticType();
  GameManager::staticType();
  LoadScene::staticType();
  LevelSpawner::staticType();
  TaptoStart::staticType();
  MainSceneManager::staticType();
  SoundManager::staticType();
  ViewrigSwitcher::staticType();
  SetTallykeep::staticType();
  // PathFollower and PathFollower2 share only a template base, instantiated separately for each,
  // and each has its own describe(), so neither call covers the other.
  PathFollower::staticType();
  PathFollower2::staticType();
  FollowBox::staticType();
  CoinsManagerFinish::staticType();
  RadarValue::staticType();
  WallValue::staticType();
  MoneyPopup::staticType();
  // Not a component: the application module made when the application loads.
  registerOnLoadEntry(&Ardenvale::initializeOnLoad);
}

}  // namespace haul
