// The tripled reward's coin and counter.
#include "core/coins_manager_finish.h"

#include "core/check_rules.h"
#include "core/game_manager.h"
#include "core/keys.h"
#include "core/saturating.h"
#include "core/sound_manager.h"
#include "platform/animation/animator.h"
#include "platform/object/scene.h"
#include "platform/store/store.h"

namespace haul {

// Moves a reward amount from one stored value to another while a coin is on show.
// StartCoinMoveRewarded makes the coin, hides the score label and hands coin and callback to the
// countReward routine. The store holds the progress of the count, so each pass reads it afresh,
// and the callback runs at the end, before the coin is destroyed.
HAUL_REGISTER_COMPONENT(CoinsManagerFinish)
void CoinsManagerFinish::describe(TypeBuilder<CoinsManagerFinish>& t) {
  t.field("CoinPrefab2", &CoinsManagerFinish::CoinPrefab2).check([](const CoinsManagerFinish& c, CheckContext& ctx) {
    checks::required(ctx, "CoinPrefab2", c.CoinPrefab2, "the coin template shown while the reward is counted");
  });
}

void CoinsManagerFinish::StartCoinMoveRewarded(std::function<void()> onComplete) {
  Handle<SceneObject> coin;
  if (SceneObject* tmpl = CoinPrefab2.get()) coin = &scene().instantiateUnder(*tmpl, node());
  if (GameManager* gm = GameManager::intance.get())
    if (SceneObject* s = gm->ScoreTxt.get()) s->setActive(false);
  startRoutine(countReward(coin, std::move(onComplete)));
}

Routine CoinsManagerFinish::countReward(Handle<SceneObject> coin, std::function<void()> onComplete) {
  auto setCoin = [&](bool on) {
    // The handle is resolved again on each use because the coin can disappear during a wait.
    if (SceneObject* c = coin.get())
      if (Animator* a = c->getComponentInChildren<Animator>()) a->setBool("isCoinUI2", on);
  };
  for (;;) {
    if (store().getInt(keys::FinishScore3X) < 30) {
      if (onComplete) onComplete();
      setCoin(false);
      if (SceneObject* c = coin.get()) scene().destroy(*c);
      co_return;
    }
    store().setInt(keys::FinishScore3X, saturatingAdd(store().getInt(keys::FinishScore3X), -100));
    store().setInt(keys::TotalScore, saturatingAdd(store().getInt(keys::TotalScore), 100));
    setCoin(true);
    int left = store().getInt(keys::FinishScore3X);
    // The remainder is settled at once, whatever its sign: 60 has become -40, so the total gains
    // 100 - 40 = 60; 150 has become 50, so it gains 100 + 50 = 150. The zero stored here ends the
    // loop on the next pass.
    if (left < 100) {
      store().setInt(keys::TotalScore, saturatingAdd(store().getInt(keys::TotalScore), left));
      store().setInt(keys::FinishScore3X, 0);
    }
    if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio2, 0.3f);
    co_await WaitSeconds{0.1f};
  }
}

}  // namespace haul
