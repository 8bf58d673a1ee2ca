// A pedestrian: walks along its parent's -X axis while started, and ends the
// run when the truck touches it (ragdoll, fling, cargo spill).
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class PhysicsBody;
class PlayerController;

class Human : public Component {
  HAUL_COMPONENT(Human)
 public:
  bool isAction = false;            // walking
  float speed = 3;                  // units per second; fixed, not authorable
  Handle<PhysicsBody> rb;           // own body, found on the first frame
  Handle<PlayerController> player;  // the level's truck controller, found on the first frame

  void start() override;
  void update() override;
  void onTriggerEnter(Shape& other) override;
};

}  // namespace haul
