// Colour cycling on a renderer set by the scene.
#include "effects/color_lerp.h"

#include "core/check_rules.h"
#include "platform/render/mesh_renderer.h"

namespace haul {

HAUL_REGISTER_COMPONENT(ColorLerp)
void ColorLerp::describe(TypeBuilder<ColorLerp>& t) {
  describeColorLerp(t);
  t.check([](const ColorLerp& c, CheckContext& ctx) {
    checkColours(c, ctx);
    checks::required(ctx, "_meshRenderer", c.meshRenderer(), "the renderer whose colour cycles");
  });
}

}  // namespace haul
