// Ringing the crossing bell.
#include "hazards/train_alert.h"

#include "core/keys.h"
#include "core/sound_manager.h"
#include "platform/physics/shape.h"

namespace haul {

// Plays one sound each time an object tagged FollowBox enters the trigger; other objects, or a
// missing sound manager, leave it silent.
HAUL_REGISTER_COMPONENT(TrainAlert)
void TrainAlert::describe(TypeBuilder<TrainAlert>&) {}

void TrainAlert::onTriggerEnter(Shape& other) {
  if (!other.object().compareTag(tags::FollowBox)) return;
  if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio1, 0.7f);
}

}  // namespace haul
