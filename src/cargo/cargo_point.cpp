// Stack counters.
#include "cargo/cargo_point.h"

namespace haul {

// Registers three separate component types, each with its own integer field, so code can ask a
// node for the truck's counter or the store's by type.
HAUL_REGISTER_COMPONENT(CargoPoint)
void CargoPoint::describe(TypeBuilder<CargoPoint>& t) {
  t.field("itemHoldingNo", &CargoPoint::itemHoldingNo);
}

HAUL_REGISTER_COMPONENT(StoreCargos)
void StoreCargos::describe(TypeBuilder<StoreCargos>& t) {
  t.field("itemHoldingNo", &StoreCargos::itemHoldingNo);
}

HAUL_REGISTER_COMPONENT(ProfitPoint)
void ProfitPoint::describe(TypeBuilder<ProfitPoint>& t) {
  t.field("itemHoldingNo", &ProfitPoint::itemHoldingNo);
}

}  // namespace haul
