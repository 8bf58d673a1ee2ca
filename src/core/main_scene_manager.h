// The launch screen: starts analytics and, 5 s after its first frame,
// replaces the splash with the main interface.
#pragma once

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class MainSceneManager : public Component {
  HAUL_COMPONENT(MainSceneManager)
 public:
  Handle<SceneObject> vizuridi;
  Handle<SceneObject> Canvas;

  void awake() override;
  void update() override;

 private:
  Routine showGeneric();
};

}  // namespace haul
