// A roadside machine: rolls along its direction axis (and plays its digging
// animation) while armed by the truck during play, or, when authored with
// isAct, while the run is still being prepared.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class Animator;
class PlayerController;

class EnvExcavator : public Component {
  HAUL_COMPONENT(EnvExcavator)
 public:
  Handle<PlayerController> player;  // found on the first frame
  int direction = 0;                // code 1..5, as for EnvCar
  bool isAct = false;               // authored: moves while the run is prepared
  Handle<SceneObject> ColliderEx;   // carries the arming EnvCarCollider
  float speed = 15;
  Handle<Animator> anim;  // first in the hierarchy, found on the first frame

  void start() override;
  void update() override;
};

}  // namespace haul
