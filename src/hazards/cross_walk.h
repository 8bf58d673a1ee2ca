// The first crosswalk kind: walk flags "isAct01".."isAct04".
#pragma once

#include "core/keys.h"
#include "hazards/cross_walk_base.h"

namespace haul {

class CrossWalk : public CrossWalkBase {
  HAUL_COMPONENT(CrossWalk)
 public:
  static constexpr Keys kKeys = {haul::keys::isAct[0], haul::keys::isAct[1], haul::keys::isAct[2],
                                 haul::keys::isAct[3]};
  CrossWalk() : CrossWalkBase(kKeys) {}
};

}  // namespace haul
