// A money gate on the idle road: pays every car that drives into it the
// value of the car's tier, shows a money popup at the car and makes the
// money icon react for 0.2 s.
#pragma once

#include <vector>

#include "platform/animation/animator.h"
#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class MoneyCol : public Component {
  HAUL_COMPONENT(MoneyCol)
 public:
  std::vector<Handle<SceneObject>> MoneyValue;  // popup templates, [tier - 1]
  Handle<SceneObject> starManager;              // the object carrying the coin counter's StarCoinManager

  // Money one pass pays, [tier - 1].
  static constexpr int kPay[5] = {1, 5, 25, 125, 625};
  static constexpr float kIconSeconds = 0.2f;

  void onTriggerEnter(Shape& other) override;
  // The money icon's animation controller (the star manager's StarImgAnim).
  Animator* moneyIcon();

 private:
  Routine lowerIconFlag();
  Handle<Animator> icon_;
};

}  // namespace haul
