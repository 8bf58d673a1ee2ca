// Money gate: one payment, one popup and one icon pulse per car that enters.
#include "idle/money_col.h"

#include "core/money_popup.h"
#include "core/score_manager.h"
#include "idle/car_tier.h"
#include "idle/described_fields.h"
#include "platform/physics/shape.h"

namespace haul {

// Turns a car's entry into a popup, a payment and a short flag on the money icon's animator. The
// car's tag gives the tier, and the tier picks both the popup and the amount. A routine started
// for each paying car lowers the flag again after the delay.
HAUL_REGISTER_COMPONENT(MoneyCol)
void MoneyCol::describe(TypeBuilder<MoneyCol>& t) {
  t.field("MoneyValue", &MoneyCol::MoneyValue)
      .field("starManager", &MoneyCol::starManager)
      .check([](const MoneyCol& g, CheckContext& sink) {
        if (g.MoneyValue.size() != 5)
          sink.problem("MoneyValue", "has " + std::to_string(g.MoneyValue.size()) +
                                         " entries; a money gate needs 5 (a popup per tier)");
        for (size_t i = 0; i < g.MoneyValue.size(); ++i)
          if (!g.MoneyValue[i]) sink.problem("MoneyValue/" + std::to_string(i), "missing: the popup of a tier");
      });
}

// The icon is found on first use and kept in a handle; once the handle is empty, the next call
// searches again.
Animator* MoneyCol::moneyIcon() {
  if (!icon_)
    if (const SceneObject* sm = starManager.get()) {
      static const DescribedType starCoinManager("StarCoinManager");
      if (SceneObject* o = readObjectField(starCoinManager.on(*sm), "StarImgAnim")) icon_ = o->getComponent<Animator>();
    }
  return icon_.get();
}

void MoneyCol::onTriggerEnter(Shape& other) {
  SceneObject& car = other.object();
  int tier = carTierOfTag(car.tag());
  if (tier == 0) return;
  // Tier 4 gives index 3 and pays 125. Only the popup list needs a bounds check, since its length
  // comes from scene data.
  auto i = static_cast<size_t>(tier - 1);
  spawnMoneyPopup(*this, i < MoneyValue.size() ? MoneyValue[i].get() : nullptr, car.node().position());
  if (ScoreManager* sm = ScoreManager::intance.get()) sm->inreaseMoney(kPay[i]);
  if (Animator* a = moneyIcon()) a->setBool("isAddScore", true);
  startRoutine(lowerIconFlag());
}

Routine MoneyCol::lowerIconFlag() {
  co_await WaitSeconds{kIconSeconds};
  // Fetched again after the wait, because the animator may have gone meanwhile.
  if (Animator* a = moneyIcon()) a->setBool("isAddScore", false);
}

}  // namespace haul
