// Colour cycling for trailers: finds its renderer on the first frame (own
// object, then descendants) and cools at `_lerpTimeStatic`.
#pragma once

#include "effects/color_lerp_base.h"

namespace haul {

class ColorLerpTrailer : public ColorLerpBase {
  HAUL_COMPONENT(ColorLerpTrailer)
 public:
  void start() override;

 protected:
  float coolingRate() const override { return _lerpTimeStatic; }
};

}  // namespace haul
