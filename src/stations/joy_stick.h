// The walker's stick: the platform's dynamic stick plus the game's pointer
// handlers, which keep the world-space move vector (the stick's direction,
// full length) and switch the walker's walk and carry animations.
#pragma once

#include "platform/ui/joystick.h"

namespace haul {

class PlayerController;
class PlayerRotation;

class JoyStick : public DynamicJoystick {
  HAUL_COMPONENT(JoyStick)
 public:
  // (x, 0, y) of the deflection, normalised; zero in the dead zone and when released.
  Vec3 moveVector;
  Handle<PlayerController> player;  // looked up on the first frame
  Handle<PlayerRotation> walker;    // looked up on the first frame

  // Deflection beyond which a drag counts as walking for the animations.
  static constexpr float kWalkThreshold = 0.05f;

  void start() override;

 protected:
  void onDrag() override;
  void onPointerUp() override;
};

}  // namespace haul
