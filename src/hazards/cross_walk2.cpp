// The second crosswalk kind.
#include "hazards/cross_walk2.h"

namespace haul {

HAUL_REGISTER_COMPONENT(CrossWalk2)
void CrossWalk2::describe(TypeBuilder<CrossWalk2>& t) {
  describeCrossWalk(t);
}

}  // namespace haul
