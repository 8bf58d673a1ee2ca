// The list of the games' component types.
#include "core/register_game_components.h"

#include "core/game_manager.h"
#include "core/level_spawner.h"
#include "core/load_scene.h"
#include "core/main_scene_manager.h"
#include "core/path_follower.h"
#include "core/player_controller.h"
#include "core/score_manager.h"
#include "core/set_tallykeep.h"
#include "core/sound_manager.h"
#include "core/tapto_start.h"
#include "core/viewrig_switcher.h"
#include "platform/register_platform.h"
#include "cargo/cargo.h"
#include "cargo/cargo_point.h"
#include "cargo/loading_area.h"
#include "cargo/star_coin_manager.h"
#include "cargo/store_exit.h"
#include "cargo/unloading_area.h"
#include "effects/coins_manager.h"
#include "effects/foot_print.h"
#include "effects/foot_step_smoke.h"
#include "effects/particle_collector.h"
#include "effects/ps_control.h"
#include "stations/joy_stick.h"
#include "stations/money_point.h"
#include "stations/player_rotation.h"
#include "hazards/car_horn.h"
#include "hazards/car_inst_exit.h"
#include "hazards/car_instantiate.h"
#include "hazards/car_instantiate_3way.h"
#include "hazards/cross_walk.h"
#include "hazards/cross_walk2.h"
#include "hazards/cross_walk_col.h"
#include "hazards/cross_walk_end.h"
#include "hazards/cross_walk_exit.h"
#include "hazards/env_car.h"
#include "hazards/env_car_collider.h"
#include "hazards/env_excavator.h"
#include "hazards/human.h"
#include "hazards/obstacle.h"
#include "hazards/train.h"
#include "hazards/train_alert.h"
#include "hazards/train_point.h"
#include "effects/color_lerp.h"
#include "effects/color_lerp_trailer.h"
#include "effects/ragdoll.h"
#include "truck/car_controller.h"
#include "truck/car_drive.h"
#include "truck/coins_manager_finish.h"
#include "truck/finish_col.h"
#include "truck/radar_value.h"
#include "truck/vehicle_rotation.h"
#include "truck/wheel_movement.h"

namespace haul {

// Has the platform's types registered first, then goes through the game's components, calling
// staticType() on each and ignoring the result. The list is written out by hand, so a new
// component type needs its header included above and a line here before this function covers it.
// The opening calls, down to CoinsManagerFinish, name the same types in the same order as
// registerCoreComponents().
void registerGameComponents() {
  registerPlatformComponents();
  // This line doesn't set the shared ScoreManager::intance: awake() passes it to makeSingleton(),
  // and PlayerController checks it for null before use.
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
  PathFollower::staticType();
  PathFollower2::staticType();
  // FollowBox looks up the PathFollower2 on its own object in start(), then gives it the leading
  // PathFollower's speed on every frame; if either is gone, the copy is skipped.
  FollowBox::staticType();
  CoinsManagerFinish::staticType();
  CarController::staticType();
  WheelMovement::staticType();
  VehicleRotation::staticType();
  CarDrive::staticType();
  FinishCol::staticType();
  // The truck compares its speed, cut to a whole number, with Limit, and only a higher one ends
  // the run: with a limit of 50, a reading of 50.9 passes and 51 doesn't.
  RadarValue::staticType();
  // Value is multiplied by the cargo count, so a wall of 5 adds 60 to the profit for 12 pieces; a
  // sell wall without this component counts as 0.
  WallValue::staticType();
  LoadingArea::staticType();
  CargoPoint::staticType();
  StoreCargos::staticType();
  ProfitPoint::staticType();
  Cargo::staticType();
  UnLoadingArea::staticType();
  StoreExit::staticType();
  StarCoinManager::staticType();
  MoneyPoint::staticType();
  PlayerRotation::staticType();
  JoyStick::staticType();
  CoinsManager::staticType();
  PSControl::staticType();
  ParticleCollector::staticType();
  FootPrint::staticType();
  FootStepSmoke::staticType();
  CrossWalk::staticType();
  CrossWalk2::staticType();
  CrossWalkCol::staticType();
  CrossWalkEnd::staticType();
  CrossWalkExit::staticType();
  Human::staticType();
  TrainPoint::staticType();
  Train::staticType();
  TrainAlert::staticType();
  EnvCar::staticType();
  EnvExcavator::staticType();
  EnvCarCollider::staticType();
  Obstacle::staticType();
  CarHorn::staticType();
  CarInstantiate::staticType();
  CarInstantiate3Way::staticType();
  CarInstExit::staticType();
  ColorLerp::staticType();
  ColorLerpTrailer::staticType();
  Ragdoll::staticType();
}

}  // namespace haul
