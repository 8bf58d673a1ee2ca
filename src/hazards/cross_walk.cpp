// The first crosswalk kind.
#include "hazards/cross_walk.h"

namespace haul {

HAUL_REGISTER_COMPONENT(CrossWalk)
void CrossWalk::describe(TypeBuilder<CrossWalk>& t) {
  describeCrossWalk(t);
}

}  // namespace haul
