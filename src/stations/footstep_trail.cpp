// Stride counting, footprint placement and the smoke's speed gauge.
#include "stations/footstep_trail.h"

#include <cmath>

#include "core/path_follower.h"
#include "core/text_format.h"
#include "platform/object/scene.h"

namespace haul {

namespace {

// Derives ground speed and walked distance from how far the node moved since the previous frame.
// The start method must run before the first update, because it sets the position the first
// difference is measured from. Each update feeds the gauge before it looks at the stride, so
// standing still reports 0 while no print is placed.
void checkFootstepTrail(const FootstepTrail& f, CheckContext& ctx) {
  if (!f.footprint) ctx.problem("footprint", "the footprint template is missing");
  if (!(f.stride > 0))
    ctx.problem("stride", "the walk between two prints must be above 0 (it is " + shortestFloat(f.stride) + ")");
}

}  // namespace

HAUL_REGISTER_COMPONENT(FootstepTrail)
void FootstepTrail::describe(TypeBuilder<FootstepTrail>& t) {
  t.field("footprint", &FootstepTrail::footprint)
      .field("stride", &FootstepTrail::stride)
      .field("footSpacing", &FootstepTrail::footSpacing)
      .field("printHeight", &FootstepTrail::printHeight)
      .field("speedGauge", &FootstepTrail::speedGauge)
      .field("groundSpeed", &FootstepTrail::groundSpeed)
      .field("printsPlaced", &FootstepTrail::printsPlaced)
      .check(&checkFootstepTrail);
}

void FootstepTrail::start() {
  last_ = node().position();
}

void FootstepTrail::update() {
  Vec3 at = node().position();
  Vec3 step = at - last_;
  step.y = 0;  // height changes are not walking
  last_ = at;
  float dist = length(step);
  float dt = deltaTime();
  groundSpeed = dt > 0 ? dist / dt : 0;
  if (PathFollower* g = speedGauge.get()) g->setSpeed(groundSpeed);
  // Also keeps a zero stride out of fmod and a zero step out of normalize below.
  if (stride <= 0 || dist <= 0) return;
  walked_ += dist;
  if (walked_ < stride) return;
  // The overshoot counts towards the next print: with a stride of 0.7, 0.75 walked leaves 0.05. A
  // single step of 1.5 still places one print and leaves 0.1.
  walked_ = std::fmod(walked_, stride);
  const SceneObject* tmpl = footprint.get();
  if (!tmpl) return;
  // The print faces the way the walker went, offset to the side of this foot.
  Vec3 dir = normalize(step);
  // Walking along +z gives side (1, 0, 0), so an even count puts the print at x - 0.15 with the
  // default spacing.
  Vec3 side{dir.z, 0, -dir.x};
  float offset = (printsPlaced % 2 == 0) ? -footSpacing : footSpacing;
  Vec3 p = at + side * offset;
  p.y = printHeight;
  scene().instantiate(*tmpl, p, Quat::lookRotation(dir));
  ++printsPlaced;
}

}  // namespace haul
