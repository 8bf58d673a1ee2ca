// The second crosswalk kind: walk flags "isAct05".."isAct08".
#pragma once

#include "hazards/cross_walk_base.h"

namespace haul {

class CrossWalk2 : public CrossWalkBase {
  HAUL_COMPONENT(CrossWalk2)
 public:
  static constexpr Keys kKeys = {"isAct05", "isAct06", "isAct07", "isAct08"};
  CrossWalk2() : CrossWalkBase(kKeys) {}
};

}  // namespace haul
