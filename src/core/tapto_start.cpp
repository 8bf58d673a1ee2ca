// Start screen: the first tap loads the level stored under "Level".
#include "core/tapto_start.h"

#include "core/keys.h"
#include "core/load_scene.h"
#include "platform/frame/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/store/store.h"

namespace haul {

// Polls for a new touch each frame and answers it by loading a scene chosen from the stored level;
// the scene can trigger the same load through the TapStart operation.
HAUL_REGISTER_COMPONENT(TaptoStart)
void TaptoStart::describe(TypeBuilder<TaptoStart>& t) {
  t.op("TapStart", &TaptoStart::TapStart);
}

void TaptoStart::awake() {
  // Zero or a negative level becomes 1 here, before TapStart reads it.
  if (store().getInt(keys::Level) <= 0) store().setInt(keys::Level, 1);
}

void TaptoStart::update() {
  if (input().touchBegan()) TapStart();
}

void TaptoStart::TapStart() {
  engine().scenes().loadScene(LoadScene::playableLevel(engine(), store().getInt(keys::Level)));
}

}  // namespace haul
