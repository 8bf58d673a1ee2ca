// Splash, then the main interface.
#include "core/main_scene_manager.h"

#include "platform/frame/engine.h"

namespace haul {

HAUL_REGISTER_COMPONENT(MainSceneManager)
void MainSceneManager::describe(TypeBuilder<MainSceneManager>& t) {
  t.field("vizuridi", &MainSceneManager::vizuridi).field("Canvas", &MainSceneManager::Canvas);
}

void MainSceneManager::awake() {
  engine().initialiseAnalytics();
}

// A routine is started every frame; each fires once 5 s later, so the swap
// is applied from 5 s after the first frame on.
void MainSceneManager::update() {
  startRoutine(showGeneric());
}

Routine MainSceneManager::showGeneric() {
  co_await WaitSeconds{5.0f};
  if (SceneObject* s = vizuridi.get()) s->setActive(false);
  if (SceneObject* c = Canvas.get()) c->setActive(true);
}

}  // namespace haul
