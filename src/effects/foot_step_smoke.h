// Tunes a smoke emitter every frame from a path follower's speed: long, slow
// puffs while moving, short, fast ones when stopped or crawling.
#pragma once

#include "core/path_follower.h"
#include "platform/object/component_type.h"

namespace haul {

class ParticleEmitter;

class FootStepSmoke : public Component {
  HAUL_COMPONENT(FootStepSmoke)
 public:
  Handle<PathFollower> pathFollower;
  float durationDW = 0;

  // Above this follower speed the smoke takes the moving setting.
  static constexpr float kMovingSpeed = 1;

  void start() override;
  void update() override;

 private:
  // The emitter's main settings are its own fields (one handle for both).
  Handle<ParticleEmitter> partSys;
};

}  // namespace haul
