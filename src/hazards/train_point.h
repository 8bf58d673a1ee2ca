// The railway crossing's start trigger: the truck entering it sets the train
// running and lights the two crossing signs.
#pragma once

#include <vector>

#include "platform/object/component_type.h"

namespace haul {

class TrainPoint : public Component {
  HAUL_COMPONENT(TrainPoint)
 public:
  Handle<SceneObject> Train;                 // carries the Train to start
  std::vector<Handle<SceneObject>> RRSigns;  // entries 0 and 1 are lit
  bool isAct = false;                        // authoring value only

  void onTriggerEnter(Shape& other) override;
};

}  // namespace haul
