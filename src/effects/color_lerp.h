// Colour cycling on a renderer set by the scene; heats and cools at `_lerpTime`.
#pragma once

#include "effects/color_lerp_base.h"

namespace haul {

class ColorLerp : public ColorLerpBase {
  HAUL_COMPONENT(ColorLerp)
 protected:
  float coolingRate() const override { return _lerpTime; }
};

}  // namespace haul
