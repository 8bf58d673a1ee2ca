// Colour cycling for trailers.
#include "effects/color_lerp_trailer.h"

#include "core/check_rules.h"
#include "platform/render/mesh_renderer.h"

namespace haul {

HAUL_REGISTER_COMPONENT(ColorLerpTrailer)
void ColorLerpTrailer::describe(TypeBuilder<ColorLerpTrailer>& t) {
  describeColorLerp(t);
  t.check([](const ColorLerpTrailer& c, CheckContext& ctx) {
    checkColours(c, ctx);
    // The renderer is the first one in its hierarchy, taken on the first frame.
    if (!c.getComponentInChildren<MeshRenderer>(true))
      ctx.problem("", "its object and children hold no MeshRenderer whose colour could cycle");
  });
}

void ColorLerpTrailer::start() {
  _meshRenderer = getComponentInChildren<MeshRenderer>();
}

}  // namespace haul
