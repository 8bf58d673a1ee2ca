// Counters on the stacks: the truck stack (CargoPoint), the store stack
// (StoreCargos) and the store's profit point (ProfitPoint).
#pragma once

#include "platform/object/component_type.h"

namespace haul {

// On the truck stack node: boxes sent to the truck, from which the landing
// slot of each box is computed.
class CargoPoint : public Component {
  HAUL_COMPONENT(CargoPoint)
 public:
  int itemHoldingNo = 0;
};

// On the store stack node: boxes sent to the store.
class StoreCargos : public Component {
  HAUL_COMPONENT(StoreCargos)
 public:
  int itemHoldingNo = 0;
};

// On the store's profit point; nothing reads or writes its count.
class ProfitPoint : public Component {
  HAUL_COMPONENT(ProfitPoint)
 public:
  int itemHoldingNo = 0;
};

}  // namespace haul
