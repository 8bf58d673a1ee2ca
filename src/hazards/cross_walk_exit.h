// After a crossing: the truck passing resets the first kind's walk flags and
// stops the linked crosswalk's pedestrians.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class CrossWalkExit : public Component {
  HAUL_COMPONENT(CrossWalkExit)
 public:
  Handle<SceneObject> CrossWalk;  // carries the CrossWalk whose pedestrians stop

  void onTriggerEnter(Shape& other) override;
};

}  // namespace haul
