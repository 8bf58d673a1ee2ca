// Run states, and the truck's behaviour along its road.
#include "core/player_controller.h"

#include "core/game_manager.h"
#include "core/path_follower.h"
#include "platform/store/store.h"
#include "platform/tween/tween_service.h"

namespace haul {

HAUL_REGISTER_COMPONENT(PlayerController)
void PlayerController::describe(TypeBuilder<PlayerController>& t) {
  t.enumField("playerstate", &PlayerController::playerstate,
              {"Prepare", "Playing", "Died", "PreFinish", "AfterFinish", "Finish", "Final", "Ads"})
      .enumField("stageLevel", &PlayerController::stageLevel, {"Level01", "Level02", "Level03", "Level04", "Level05"})
      .field("cargoCount", &PlayerController::cargoCount)
      .field("vMil", &PlayerController::vMil)
      .field("mValue", &PlayerController::mValue)
      .field("CargoPoint", &PlayerController::CargoPoint)
      .field("StackBalance", &PlayerController::StackBalance)
      .field("isHold", &PlayerController::isHold);
}

void PlayerController::start() {}
void PlayerController::fixedUpdate() {}
void PlayerController::update() {}
void PlayerController::onDestroy() {}
void PlayerController::onTriggerEnter(Shape&) {}
void PlayerController::killTruckTweens() {}
Routine PlayerController::dieAfter(float) { co_return; }
Routine PlayerController::finishAfter(float) { co_return; }

}  // namespace haul
