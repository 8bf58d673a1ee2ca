// Easing curves (Penner's equations) mapping progress 0..1 to 0..1.
#pragma once

#include <cstdint>

namespace haul {

enum class Ease : uint8_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InBounce,
  OutBounce,
  InOutBounce,
  InSine,
  OutSine,
  InOutSine,
  OutBack
};

float evaluateEase(Ease ease, float t);

}  // namespace haul
