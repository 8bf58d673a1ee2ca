// An income point beside the idle road: pays cars of tiers 1 to 3 a small
// amount (1, 3, 9) and shows the game manager's popup one unit beyond
// itself along z. Higher tiers pass without effect.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class IncomePoint : public Component {
  HAUL_COMPONENT(IncomePoint)
 public:
  static constexpr int kPay[3] = {1, 3, 9};
  // GameManager.MoneyValues entry of a tier's popup is tier + 2.
  static constexpr int kPopupOffset = 2;

  void onTriggerEnter(Shape& other) override;
};

}  // namespace haul
