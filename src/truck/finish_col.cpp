// The finish line.
#include "truck/finish_col.h"

#include "core/keys.h"
#include "core/player_controller.h"
#include "core/saturating.h"
#include "core/score_manager.h"
#include "platform/object/scene.h"
#include "platform/physics/shape.h"
#include "platform/store/store.h"

namespace haul {

// Ends the run when an object with the truck tag enters the trigger. start finds the player
// controller; onTriggerEnter stores the score and its saturated triple, then sets the player's
// state by the stored level.
HAUL_REGISTER_COMPONENT(FinishCol)
void FinishCol::describe(TypeBuilder<FinishCol>& t) {
  t.field("player", &FinishCol::player);
}

void FinishCol::start() {
  player = scene().findObjectOfType<PlayerController>();
}

void FinishCol::onTriggerEnter(Shape& other) {
  if (!other.object().compareTag(tags::Truck)) return;
  // Without a score manager, 0 is stored under both keys.
  int score = 0;
  if (ScoreManager* sm = ScoreManager::intance.get()) score = sm->score;
  store().setInt(keys::FinishScore, score);
  store().setInt(keys::FinishScore3X, saturatingMul(3, score));
  if (PlayerController* p = player.get())
    p->playerstate = store().getInt(keys::Level) >= kFinalLevel ? PlayerController::PlayerState::Final
                                                                : PlayerController::PlayerState::Finish;
}

}  // namespace haul
