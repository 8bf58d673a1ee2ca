// Splash, then the main interface.
#include "core/main_scene_manager.h"

#include "core/check_rules.h"
#include "platform/frame/engine.h"

namespace haul {

namespace {

// The launch screen swaps the splash for the main interface; without either
// the player would look at the splash for ever, or at nothing.
void checkMainSceneManager(const MainSceneManager& m, CheckContext& ctx) {
  if (!checks::inScene(ctx)) return;
  checks::required(ctx, "vizuridi", m.vizuridi, "the splash hidden after 5 s");
  checks::required(ctx, "Canvas", m.Canvas, "the main interface shown after 5 s");
}

}  // namespace

HAUL_REGISTER_COMPONENT(MainSceneManager)
void MainSceneManager::describe(TypeBuilder<MainSceneManager>& t) {
  t.field("vizuridi", &MainSceneManager::vizuridi)
      .field("Canvas", &MainSceneManager::Canvas)
      .check(&checkMainSceneManager);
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
