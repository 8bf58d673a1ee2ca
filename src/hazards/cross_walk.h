// The first crosswalk kind: walk flags "isAct01".."isAct04".
#pragma once

#include "hazards/cross_walk_base.h"

namespace haul {

class CrossWalk : public CrossWalkBase {
  HAUL_COMPONENT(CrossWalk)
 public:
  static constexpr Keys kKeys = {"isAct01", "isAct02", "isAct03", "isAct04"};
  CrossWalk() : CrossWalkBase(kKeys) {}
};

}  // namespace haul
