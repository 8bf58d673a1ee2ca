// Removes every particle of the emitter on its object that enters one of
// the emitter's trigger zones (collected particles vanish).
#pragma once

#include <vector>

#include "platform/object/component_type.h"
#include "platform/particles/particle_emitter.h"

namespace haul {

class ParticleCollector : public Component {
  HAUL_COMPONENT(ParticleCollector)
 public:
  void start() override;
  void onParticleTrigger() override;

 private:
  Handle<ParticleEmitter> ps;
  std::vector<Particle> particles;  // one event's entered particles, reused
};

}  // namespace haul
