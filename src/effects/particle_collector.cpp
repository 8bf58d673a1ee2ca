// Collecting zones: entered particles end their lifetime.
#include "effects/particle_collector.h"

#include "core/check_rules.h"

namespace haul {

// Ends particles that entered a trigger zone: the trigger event fetches them, zeroes their
// remaining lifetime and hands them back. start must have found the emitter first, or the event
// does nothing.
HAUL_REGISTER_COMPONENT(ParticleCollector)
void ParticleCollector::describe(TypeBuilder<ParticleCollector>& t) {
  t.check([](const ParticleCollector& c, CheckContext& ctx) {
    checks::ownObjectCarries<ParticleEmitter>(c, ctx, "the emitter whose particles it collects");
  });
}

void ParticleCollector::start() {
  ps = getComponent<ParticleEmitter>();
}

void ParticleCollector::onParticleTrigger() {
  ParticleEmitter* e = ps.get();
  if (!e) return;
  particles = e->getEnteredParticles();
  for (Particle& p : particles) p.remainingLifetime = 0;
  // The loop changed only this component's own vector, so it has to be written back.
  e->setEnteredParticles(particles);
}

}  // namespace haul
