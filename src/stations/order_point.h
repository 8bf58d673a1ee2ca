// An order point: counters of pending orders per tier. Carriers of the
// point's tier raise its counter when they hand an item over; customers
// waiting at the point take the orders and pay for them when they leave.
#pragma once

#include <vector>

#include "platform/object/component_type.h"

namespace haul {

class OrderPoint : public Component {
  HAUL_COMPONENT(OrderPoint)
 public:
  int orderPointType = 1;  // the tier 1..3 served here
  int order1 = 0, order2 = 0, order3 = 0;

  // Carried as authored; nothing at run time depends on them.
  Handle<SceneObject> itemStandTransform;
  std::vector<Handle<SceneObject>> Order;
  int itemHoldingNo = 0;
  int hangerHoldingNo = 0;
  int collectorCapasity = 0;
  bool isFull = false;
  float elapsed = 0;

  // The pending-order counter of tier 1..3 (nullptr for any other tier).
  int* orders(int tier);
  int pending(int tier) const;
};

}  // namespace haul
