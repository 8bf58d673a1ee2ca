// Money through the store, the money counter and the 10 s snapshot.
#include "core/score_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/keys.h"
#include "core/saturating.h"
#include "core/singleton.h"
#include "core/text_format.h"
#include "platform/store/store.h"

namespace haul {

// Keeps the balance in the store, not in a member: inreaseMoney() and decreaseMoney() read the
// value under money_, change it, write it back and put plain digits on the label. On each frame
// update() then brings the label to its short form, and about every 10 s it copies the balance to
// moneyM1.
Handle<ScoreManager> ScoreManager::intance;

HAUL_REGISTER_COMPONENT(ScoreManager)
void ScoreManager::describe(TypeBuilder<ScoreManager>& t) {
  t.field("score", &ScoreManager::score)
      .field("speed", &ScoreManager::speed)
      .field("elapsed", &ScoreManager::elapsed)
      .field("scoreText", &ScoreManager::scoreText)
      .field("moneyinSecText", &ScoreManager::moneyinSecText)
      .field("ScoreImgAnim", &ScoreManager::ScoreImgAnim)
      .op("ResetScore", &ScoreManager::ResetScore)
      .op("inreaseMoney", &ScoreManager::inreaseMoney)
      .op("decreaseMoney", &ScoreManager::decreaseMoney);
}

void ScoreManager::awake() {
  makeSingleton(*this, intance);
}

void ScoreManager::setCounter(const std::string& text) {
  if (Text* t = scoreText.get()) t->text = text;
}

void ScoreManager::start() {
  if (!scoreText)
    if (SceneObject* o = scene().findByName(names::ScoreText)) scoreText = o->getComponent<Text>();
  setCounter(std::to_string(store().getInt(money_)));
}

void ScoreManager::inreaseMoney(int value) {
  // The balance is a 32-bit store value: a long idle session must stop at
  // its top instead of wrapping round to a negative balance.
  long long sum = static_cast<long long>(store().getInt(money_)) + value;
  int m = static_cast<int>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
  store().setInt(money_, m);
  setCounter(std::to_string(m));
}

void ScoreManager::decreaseMoney(int value) {
  // Widened to 64 bits before the minus, since negating INT_MIN as an int would overflow. The
  // result may fall below 0 until update() resets it.
  int m = saturatingAdd(store().getInt(money_), -static_cast<int64_t>(value));
  store().setInt(money_, m);
  setCounter(std::to_string(m));
}

// Empty above 999999, which update() takes as leaving the label alone, so the digits from the last
// setCounter() stay.
std::string ScoreManager::counterText(int m) {
  if (m <= 9999) return std::to_string(m);
  if (m <= 999999) return shortestFloat(thousandsToTenth(m)) + " K";
  return "";
}

void ScoreManager::update() {
  elapsed += deltaTime();
  if (elapsed >= 10.0f) {
    // Keeps the part past 10 s, so 10.02 becomes 0.02 and the interval doesn't drift; a single 25
    // s frame makes one copy, not two.
    elapsed = std::fmod(elapsed, 10.0f);
    store().setInt(keys::moneyM1, store().getInt(money_));
  }
  // Tried again while unset, so a label that appears after start() is still picked up.
  if (!scoreText)
    if (SceneObject* o = scene().findByName(names::ScoreText)) scoreText = o->getComponent<Text>();
  // Shown again on every frame; mostly the label reads so already.
  int m = store().getInt(money_);
  if (Text* t = scoreText.get()) {
    if (m <= 9999) {
      setDecimalText(t->text, m);
    } else if (std::string text = counterText(m); !text.empty() && t->text != text) {
      t->text = std::move(text);
    }
  }
  // Comes after the label is written, so 50 less 80 can show as -30 for a frame before the balance
  // becomes 0.
  if (store().getInt(money_) < 0) store().setInt(money_, 0);
}

}  // namespace haul
