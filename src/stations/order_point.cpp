// Order points: the pending-order counters and their load-time rules.
#include "stations/order_point.h"

namespace haul {

namespace {
// Holds the load-time rules and the tier lookup of an order point. describe binds the authored
// fields by name and attaches the check, which reports a tier outside 1..3 and negative counters;
// orders and pending then map a tier to its counter, one for changing it and one for reading it.
void checkOrderPoint(const OrderPoint& p, CheckContext& ctx) {
  if (p.orderPointType < 1 || p.orderPointType > 3)
    ctx.problem("orderPointType", "must be 1, 2 or 3 (it is " + std::to_string(p.orderPointType) + ")");
  for (auto [name, v] : {std::pair{"order1", p.order1}, {"order2", p.order2}, {"order3", p.order3}})
    if (v < 0) ctx.problem(name, "a count of pending orders cannot be negative");
}
}  // namespace

HAUL_REGISTER_COMPONENT(OrderPoint)
void OrderPoint::describe(TypeBuilder<OrderPoint>& t) {
  t.field("orderPointType", &OrderPoint::orderPointType)
      .field("order1", &OrderPoint::order1)
      .field("order2", &OrderPoint::order2)
      .field("order3", &OrderPoint::order3)
      .field("itemStandTransform", &OrderPoint::itemStandTransform)
      .field("Order", &OrderPoint::Order)
      .field("itemHoldingNo", &OrderPoint::itemHoldingNo)
      .field("hangerHoldingNo", &OrderPoint::hangerHoldingNo)
      .field("collectorCapasity", &OrderPoint::collectorCapasity)
      .field("isFull", &OrderPoint::isFull)
      .field("elapsed", &OrderPoint::elapsed)
      .check(&checkOrderPoint);
}

// Returns the address of the member itself, so a write through it changes the counter. Test for
// nullptr before use, and do not keep the pointer beyond the component's life.
int* OrderPoint::orders(int tier) {
  switch (tier) {
    case 1:
      return &order1;
    case 2:
      return &order2;
    case 3:
      return &order3;
    default:
      return nullptr;
  }
}

int OrderPoint::pending(int tier) const {
  switch (tier) {
    case 1:
      return order1;
    case 2:
      return order2;
    case 3:
      return order3;
    // An unknown tier counts as nothing pending, so readers need no null test.
    default:
      return 0;
  }
}

}  // namespace haul
