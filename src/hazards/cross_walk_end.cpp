// Removing pedestrians at the far side.
#include "hazards/cross_walk_end.h"

#include "core/keys.h"
#include "platform/physics/shape.h"

namespace haul {

HAUL_REGISTER_COMPONENT(CrossWalkEnd)
void CrossWalkEnd::describe(TypeBuilder<CrossWalkEnd>&) {}

void CrossWalkEnd::onTriggerEnter(Shape& other) {
  if (other.object().compareTag(tags::Human)) other.object().setActive(false);
}

}  // namespace haul
