// Out-quad and in-out-quad as one quadratic, (b + c * t) * t + a, with the
// coefficients picked by ease and half: the frame's walk works either curve
// out with four float operations and no branch. The coefficients give the
// very floats of evaluateEase: -0 is the sum's identity (x + -0 is x for
// every x, -0 included), and each product and sum is the curve's own
// (2 - t is 2 + -t, 2 * t * t is (-0 + 2 * t) * t).
#pragma once

#include <cstdint>

#include "platform/tween/ease.h"

namespace haul {

struct QuadEase {
  float b, c, a, unused;
};

// By row (1: out-quad, 2: in-out-quad; 0 for the other eases), then by half
// (t < 0.5 first).
inline constexpr QuadEase kQuadEases[3][2] = {
    {{0, 0, 0, 0}, {0, 0, 0, 0}},
    {{2, -1, -0.0f, 0}, {2, -1, -0.0f, 0}},  // t * (2 - t)
    {{-0.0f, 2, -0.0f, 0}, {4, -2, -1, 0}},  // 2 * t * t; -1 + (4 - 2 * t) * t
};

constexpr unsigned quadEaseRow(Ease ease) {
  return ease == Ease::OutQuad ? 1u : ease == Ease::InOutQuad ? 2u : 0u;
}

// A quadratic ease's value at t (row from quadEaseRow, not 0).
inline float quadEase(unsigned row, float t) {
  const QuadEase& q = kQuadEases[row][t < 0.5f ? 0 : 1];
  return (q.b + q.c * t) * t + q.a;
}

}  // namespace haul
