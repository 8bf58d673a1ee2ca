// A production station beside the idle road: it makes an item of its type at
// the interval stored for that type, stacks it on its stand in the type's
// pattern until the stand is full, and gives the top item to a passing empty
// carrier of tier 1 to 3, onto which it jumps.
#pragma once

#include <vector>

#include "platform/object/component_type.h"

namespace haul {

class CollectorIncome : public Component {
  HAUL_COMPONENT(CollectorIncome)
 public:
  Handle<SceneObject> itemStandTransform;  // the stand; items become its children
  Handle<SceneObject> DressPosTransform;
  Handle<SceneObject> ChangePointTransform;
  std::vector<Handle<SceneObject>> Order;  // item templates; entry collectorType - 1 is made here
  int itemHoldingNo = 0;
  int hangerHoldingNo = 0;    // items on the stand (its slot counter)
  int collectorCapasity = 6;  // most items the stand holds
  int collectorType = 1;      // 1, 2 or 3: interval key, template and stacking pattern
  bool isFull = false;
  float elapsed = 0, elapsed2 = 0, elapsed3 = 0;  // production timers of types 1, 2, 3

  static constexpr float kPickJumpSeconds = 0.15f;

  void update() override;
  void onTriggerEnter(Shape& other) override;

  // Places an item on the stand by the station's pattern (when there is room).
  void AddItem(Node& item);

  // Local position on the stand of slot n (1-based) for a station type on a
  // level; false when the pattern gives that slot no place.
  static bool slotPosition(int type, int level, int n, Vec3& out);

 private:
  float* timer();
};

}  // namespace haul
