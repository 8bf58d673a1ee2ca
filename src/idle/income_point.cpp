// Income point: a payment and a popup per car of tiers 1 to 3.
#include "idle/income_point.h"

#include "core/game_manager.h"
#include "core/money_popup.h"
#include "core/score_manager.h"
#include "idle/car_tier.h"
#include "platform/physics/shape.h"

namespace haul {

// Pays through the score manager and spawns a popup when a tier 1 to 3 car enters, each manager
// being optional, so that without a score manager the popup still comes.
HAUL_REGISTER_COMPONENT(IncomePoint)
void IncomePoint::describe(TypeBuilder<IncomePoint>&) {}

void IncomePoint::onTriggerEnter(Shape& other) {
  int tier = carTierOfTag(other.object().tag());
  if (tier < 1 || tier > 3) return;
  if (ScoreManager* sm = ScoreManager::intance.get()) sm->inreaseMoney(kPay[tier - 1]);
  const SceneObject* popup = nullptr;
  if (GameManager* gm = GameManager::intance.get()) {
    // Tier 1 uses entry 3 and tier 3 entry 5; a shorter list leaves popup null.
    auto i = static_cast<size_t>(tier + kPopupOffset);
    if (i < gm->MoneyValues.size()) popup = gm->MoneyValues[i].get();
  }
  spawnMoneyPopup(*this, popup, node().position() + Vec3{0, 0, 1});
}

}  // namespace haul
