// Moving the train.
#include "hazards/train.h"

#include "platform/tween/tween_service.h"

namespace haul {

HAUL_REGISTER_COMPONENT(Train)
void Train::describe(TypeBuilder<Train>& t) {
  t.field("isAct", &Train::isAct).field("direction", &Train::direction);
}

void Train::update() {
  // About 1,200 of these live at once at 60 frames per second; the newest sets X.
  if (isAct) tweens().moveAxis(object(), 0, direction, kTweenSeconds);
}

}  // namespace haul
