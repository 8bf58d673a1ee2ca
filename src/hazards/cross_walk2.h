// The second crosswalk kind: walk flags "isAct05".."isAct08".
#pragma once

#include "core/keys.h"
#include "hazards/cross_walk_base.h"

namespace haul {

class CrossWalk2 : public CrossWalkBase {
  HAUL_COMPONENT(CrossWalk2)
 public:
  static constexpr Keys kKeys = {haul::keys::isAct[4], haul::keys::isAct[5], haul::keys::isAct[6],
                                 haul::keys::isAct[7]};
  CrossWalk2() : CrossWalkBase(kKeys) {}
};

}  // namespace haul
