// Runs the particle emitter on its object at double simulation speed, and
// fires timed bursts for scene events (partWork).
#pragma once

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class ParticleEmitter;

class PSControl : public Component {
  HAUL_COMPONENT(PSControl)
 public:
  float durationDW = 0;

  static constexpr float kSimulationSpeed = 2;
  static constexpr float kBurstStopSeconds = 3;

  // Restarts the emitter with this duration (seconds); it is stopped 3 s
  // after this call. Every call starts its own stop.
  void partWork(float duration);

  void start() override;

 private:
  Routine waitMoney2();
  // The emitter's main settings are its own fields, so this one handle
  // serves for both the system and its settings.
  Handle<ParticleEmitter> partSys;
};

}  // namespace haul
