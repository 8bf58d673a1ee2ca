// Colour cycling for trailers.
#include "effects/color_lerp_trailer.h"

#include "platform/render/mesh_renderer.h"

namespace haul {

HAUL_REGISTER_COMPONENT(ColorLerpTrailer)
void ColorLerpTrailer::describe(TypeBuilder<ColorLerpTrailer>& t) {
  describeColorLerp(t);
}

void ColorLerpTrailer::start() {
  _meshRenderer = getComponentInChildren<MeshRenderer>();
}

}  // namespace haul
