// Penner's easing equations.
#include "platform/tween/ease.h"

#include <cmath>

namespace haul {
namespace {
constexpr float kPi = 3.14159265358979f;

// Four parabolas share one steepness; as n equals d * d, each arc starts and ends at height 1,
// save the first, which rises from 0.
float outBounce(float t) {
  const float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    // Recentres t on this arc's lowest point: at t = 1 / d the offset is -0.5 / d, giving 0.25 +
    // 0.75 = 1, so the arcs join.
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
}  // namespace

// t is not clamped: InQuad at -1 gives 1.
float evaluateEase(Ease ease, float t) {
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      float u = t - 1;
      return u * u * u + 1;
    }
    case Ease::InOutCubic:
      return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
    case Ease::InBounce:
      return 1 - outBounce(1 - t);
    case Ease::OutBounce:
      return outBounce(t);
    case Ease::InOutBounce:
      // Both halves meet at 0.5, since outBounce(0) is 0.
      return t < 0.5f ? (1 - outBounce(1 - 2 * t)) * 0.5f : (1 + outBounce(2 * t - 1)) * 0.5f;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      float u = t - 1;
      // Overshoots: peaks near 1.1 around t = 0.58, then settles to 1.
      return 1 + c3 * u * u * u + c1 * u * u;
    }
  }
  // A value matching no case eases linearly.
  return t;
}

}  // namespace haul
