// Money and the run's score. The stored "Money" is the only balance; every
// change goes through here so that the money counter follows it.
#pragma once

#include "core/keys.h"
#include "platform/animation/animator.h"
#include "platform/object/component_type.h"
#include "platform/store/store.h"
#include "platform/ui/ui_components.h"

namespace haul {

class ScoreManager : public Component {
  HAUL_COMPONENT(ScoreManager)
 public:
  static Handle<ScoreManager> intance;

  int score = 0;
  int speed = 0;
  float elapsed = 0;
  Handle<Text> scoreText;
  Handle<Text> moneyinSecText;
  Handle<Animator> ScoreImgAnim;

  void inreaseMoney(int value);
  void decreaseMoney(int value);
  void ResetScore() { score = 0; }

  // The counter's text for a balance (9999, "10 K", "12.3 K"); empty when
  // the balance is above 999999 and the text keeps its last value.
  static std::string counterText(int money);

  void awake() override;
  void start() override;
  void update() override;

 private:
  void setCounter(const std::string& text);
  // Read and written every frame: found once in the store (see Store::Key).
  const Store::Key money_{keys::Money};
};

}  // namespace haul
