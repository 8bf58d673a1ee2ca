// Double-speed particles and timed bursts.
#include "effects/ps_control.h"

#include "core/check_rules.h"
#include "platform/particles/particle_emitter.h"

namespace haul {

// Sets the emitter's simulation speed and starts it on the first frame, then lets scene events
// restart it with a new duration through partWork. Each restart launches a routine that stops the
// emitter later.
HAUL_REGISTER_COMPONENT(PSControl)
void PSControl::describe(TypeBuilder<PSControl>& t) {
  t.field("durationDW", &PSControl::durationDW)
      .op("partWork", &PSControl::partWork)
      .check([](const PSControl& c, CheckContext& ctx) {
        checks::ownObjectCarries<ParticleEmitter>(c, ctx, "the emitter it speeds up and bursts");
      });
}

void PSControl::start() {
  partSys = getComponent<ParticleEmitter>();
  if (ParticleEmitter* ps = partSys.get()) {
    ps->simulationSpeed = kSimulationSpeed;
    ps->Play();
  }
}

void PSControl::partWork(float duration) {
  ParticleEmitter* ps = partSys.get();
  if (!ps) return;
  // The duration may only change while the emitter is stopped.
  ps->Stop();
  ps->duration = duration;
  ps->Play();
  // Earlier timers are not cancelled: calls at 0 s and 2 s bring stops at 3 s and 5 s.
  startRoutine(waitMoney2());
}

Routine PSControl::waitMoney2() {
  co_await WaitSeconds{kBurstStopSeconds};
  // The handle is read again because the emitter may have gone during the wait.
  if (ParticleEmitter* ps = partSys.get()) ps->Stop();
}

}  // namespace haul
