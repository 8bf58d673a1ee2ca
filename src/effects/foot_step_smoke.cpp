// Smoke settings from the follower's speed.
#include "effects/foot_step_smoke.h"

#include "core/check_rules.h"
#include "platform/particles/particle_emitter.h"

namespace haul {

HAUL_REGISTER_COMPONENT(FootStepSmoke)
void FootStepSmoke::describe(TypeBuilder<FootStepSmoke>& t) {
  t.field("pathFollower", &FootStepSmoke::pathFollower)
      .field("durationDW", &FootStepSmoke::durationDW)
      .check([](const FootStepSmoke& s, CheckContext& ctx) {
        // The smoke follows the speed of a follower, on an emitter of its own object.
        checks::required(ctx, "pathFollower", s.pathFollower, "the follower whose speed shapes the smoke");
        checks::ownObjectCarries<ParticleEmitter>(s, ctx, "the smoke it shapes");
      });
}

void FootStepSmoke::start() {
  partSys = getComponent<ParticleEmitter>();
}

void FootStepSmoke::update() {
  ParticleEmitter* ps = partSys.get();
  const PathFollower* f = pathFollower.get();
  if (!ps || !f) return;
  if (f->speed() > kMovingSpeed) {
    ps->startLifetime = 0.6f;
    ps->startSpeed = 0.25f;
  } else {
    ps->startLifetime = 0.4f;
    ps->startSpeed = 3;
  }
}

}  // namespace haul
