// A box. One that fell off the truck after a crash and touches the ground
// is removed and counted off the truck's cargo count.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class PlayerController;

class Cargo : public Component {
  HAUL_COMPONENT(Cargo)
 public:
  void start() override;
  void onCollisionEnter(Shape& other) override;

 private:
  Handle<PlayerController> player_;
};

}  // namespace haul
