// Colour cycling on a renderer set by the scene.
#include "effects/color_lerp.h"

#include "platform/render/mesh_renderer.h"

namespace haul {

HAUL_REGISTER_COMPONENT(ColorLerp)
void ColorLerp::describe(TypeBuilder<ColorLerp>& t) {
  describeColorLerp(t);
}

}  // namespace haul
