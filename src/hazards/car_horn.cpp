// Honking ahead of the truck.
#include "hazards/car_horn.h"

#include "core/keys.h"
#include "core/sound_manager.h"
#include "platform/physics/shape.h"

namespace haul {

// Honks through the shared SoundManager each time an object tagged FollowBox enters; other
// objects, or a missing manager, leave it silent.
HAUL_REGISTER_COMPONENT(CarHorn)
void CarHorn::describe(TypeBuilder<CarHorn>&) {}

void CarHorn::onTriggerEnter(Shape& other) {
  if (!other.object().compareTag(tags::FollowBox)) return;
  if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio2, 0.7f);
}

}  // namespace haul
