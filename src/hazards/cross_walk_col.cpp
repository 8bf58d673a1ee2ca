// Arming a crosswalk.
#include "hazards/cross_walk_col.h"

#include "core/keys.h"
#include "platform/physics/shape.h"

namespace haul {

// Latches isAct when the truck enters; CrossWalkBase::update polls it every frame and queues
// pedestrian starts while it is set.
HAUL_REGISTER_COMPONENT(CrossWalkCol)
void CrossWalkCol::describe(TypeBuilder<CrossWalkCol>& t) {
  t.field("isAct", &CrossWalkCol::isAct);
}

void CrossWalkCol::onTriggerEnter(Shape& other) {
  if (other.object().compareTag(tags::Truck)) isAct = true;
}

}  // namespace haul
