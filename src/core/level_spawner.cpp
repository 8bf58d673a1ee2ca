// Level restarts, the next-level step with its loading panel, the store
// reset and the tripled reward.
#include "core/level_spawner.h"

#include "core/check_rules.h"
#include "core/coins_manager_finish.h"
#include "core/keys.h"
#include "core/load_scene.h"
#include "core/score_manager.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"

namespace haul {

namespace {

// NextLevel shows the loading panel (the idle road's next map calls it); a
// tripled-reward button needs the counter that pays the triple out.
void checkLevelSpawner(const LevelSpawner& s, CheckContext& ctx) {
  if (!checks::inScene(ctx)) return;
  checks::required(ctx, "Loading", s.Loading, "the loading panel shown while the next level loads");
  if (!s.coinsManagerFinish && checks::boundToButton(ctx.scene(), s.object(), "RewardNextLevel"))
    ctx.problem("coinsManagerFinish",
                "is not set, but a button calls RewardNextLevel, which counts the reward out through it");
}

}  // namespace

HAUL_REGISTER_COMPONENT(LevelSpawner)
void LevelSpawner::describe(TypeBuilder<LevelSpawner>& t) {
  t.field("Loading", &LevelSpawner::Loading)
      .field("coinsManagerFinish", &LevelSpawner::coinsManagerFinish)
      .op("CurrentLevel", &LevelSpawner::CurrentLevel)
      .op("CurrentFirstLevel", &LevelSpawner::CurrentFirstLevel)
      .op("NextLevel", &LevelSpawner::NextLevel)
      .op("ResetLevel", &LevelSpawner::ResetLevel)
      .op("RewardNextLevel", &LevelSpawner::RewardNextLevel)
      .check(&checkLevelSpawner);
}

void LevelSpawner::awake() {
  if (store().getInt(keys::Level) == 0) store().setInt(keys::Level, 1);
}

void LevelSpawner::CurrentLevel() {
  engine().scenes().loadScene(scene().name());
}

void LevelSpawner::CurrentFirstLevel() {
  (void)store().getInt(keys::Level);
  engine().scenes().loadScene(scene().name());
}

void LevelSpawner::NextLevel() {
  if (SceneObject* l = Loading.get()) l->setActive(true);
  startRoutine(nextLevelAfterLoading());
}

Routine LevelSpawner::nextLevelAfterLoading() {
  co_await WaitSeconds{2.0f};
  if (LoadScene* ls = LoadScene::intance.get()) ls->LoadNextScene();
  if (SceneObject* l = Loading.get()) l->setActive(false);
}

void LevelSpawner::ResetLevel() {
  store().deleteAll();
  engine().scenes().loadScene(1);
}

void LevelSpawner::RewardNextLevel() {
  // One press pays once: a double tap must not pay the triple twice or
  // start a second level load.
  if (rewardTaken_) return;
  rewardTaken_ = true;
  ScoreManager* sm = ScoreManager::intance.get();
  if (sm) sm->inreaseMoney(3 * sm->score);
  if (CoinsManagerFinish* c = coinsManagerFinish.get()) {
    Handle<LevelSpawner> self = this;
    c->StartCoinMoveRewarded([self] {
      ScoreManager* s = ScoreManager::intance.get();
      if (s)
        if (Animator* a = s->ScoreImgAnim.get()) a->setBool("isAddScore", true);
      if (LevelSpawner* ls = self.get()) ls->startRoutine(ls->lowerAddScore());
    });
  }
  startRoutine(rewardedNextLevel());
}

Routine LevelSpawner::lowerAddScore() {
  co_await WaitSeconds{0.1f};
  if (ScoreManager* s = ScoreManager::intance.get())
    if (Animator* a = s->ScoreImgAnim.get()) a->setBool("isAddScore", false);
}

Routine LevelSpawner::rewardedNextLevel() {
  co_await WaitSeconds{4.0f};
  if (LoadScene* ls = LoadScene::intance.get()) ls->LoadNextScene();
}

}  // namespace haul
