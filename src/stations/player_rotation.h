// The walker: shows the on-screen stick once the run is playing, then walks
// and turns the character along the stick's move vector.
#pragma once

#include <vector>

#include "platform/object/component_type.h"

namespace haul {

class Animator;
class CharacterMover;
class JoyStick;
class PlayerController;

class PlayerRotation : public Component {
  HAUL_COMPONENT(PlayerRotation)
 public:
  Handle<PlayerController> player;
  Handle<JoyStick> joyStick;
  Handle<CharacterMover> controller;  // the mover on this object when unset
  float speed = 1;
  Handle<Animator> anim;
  // Carried for the scene; the walk does not read them.
  int whatIsPlatform = 0;
  Handle<SceneObject> perceptionPoint;
  float perceptionRadius = 0.1f;
  std::vector<Handle<SceneObject>> itemPositions;
  Handle<SceneObject> HoldPoint;
  Handle<SceneObject> capasityText;
  int holdCapsity = 0;
  int itemHoldingNo = 0;
  float gravity = -9.81f;
  Vec3 velocity;

  // Turn rate of the facing: the slerp factor is frame time times this.
  static constexpr float kTurnRate = 20;

  void start() override;
  void update() override;
};

}  // namespace haul
