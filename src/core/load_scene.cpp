// Level loading through the scene manager's held-back asynchronous load.
#include "core/load_scene.h"

#include "core/keys.h"
#include "core/saturating.h"
#include "core/singleton.h"
#include "platform/frame/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"
#include "platform/util/log.h"

namespace haul {

// Starts scene loads by build index and keeps the stored level in step. The public operations
// choose an index and pass it to the LoadNewScene routine, which holds activation back until the
// load is nearly done.
Handle<LoadScene> LoadScene::intance;

HAUL_REGISTER_COMPONENT(LoadScene)
void LoadScene::describe(TypeBuilder<LoadScene>& t) {
  t.op("LoadNextScene", &LoadScene::LoadNextScene)
      .op("LoadScn", &LoadScene::LoadScn)
      .op("LoadMainScn", &LoadScene::LoadMainScn)
      .op("SaveScene", &LoadScene::SaveScene);
}

void LoadScene::awake() {
  makeSingleton(*this, intance);
}

void LoadScene::LoadNextScene() {
  int next = saturatingAdd(store().getInt(keys::Level), 1);
  // The new level is stored before the load starts, so it stays advanced even if the load fails;
  // playableLevel handles a value past the last scene when LoadScn reads it.
  store().setInt(keys::Level, next);
  startRoutine(LoadNewScene(next));
}

int LoadScene::playableLevel(Engine& engine, int level) {
  int count = engine.scenes().sceneCount();
  // With 5 scenes the valid indices are 0 to 4, so 4 is kept and 7 becomes 4. With fewer than 2
  // scenes the level is returned unchanged.
  if (level < count || count < 2) return level;
  engine.log().warn("The saved level " + std::to_string(level) + " has no scene in this build (its last level is " +
                    std::to_string(count - 1) + "), so the last level is played.");
  return count - 1;
}

void LoadScene::LoadScn() {
  startRoutine(LoadNewScene(playableLevel(engine(), store().getInt(keys::Level))));
}
void LoadScene::LoadMainScn() {
  startRoutine(LoadNewScene(3));
}
void LoadScene::SaveScene() {
  store().setInt(keys::ActiveScene, engine().scenes().activeIndex());
}

Routine LoadScene::LoadNewScene(int sceneBuildIndex) {
  auto op = engine().scenes().loadSceneAsync(sceneBuildIndex);
  op->allowSceneActivation = false;
  for (;;) {
    // Tested before the progress, since a failed load that stays below 0.9 would otherwise be
    // polled for ever.
    if (op->failed) co_return;  // the manager has said what was wrong
    if (op->progress < 0.9f) {
      co_await NextFrame{};
      continue;
    }
    op->allowSceneActivation = true;
    co_return;
  }
}

}  // namespace haul
