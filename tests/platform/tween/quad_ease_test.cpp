// The quadratic eases' shared form gives the very floats of the curves
// (bit for bit, signed zeros and the halves' border included), alone and
// as the frame's walk writes them for every axis, ease and frame time.
#include "platform/tween/quad_ease.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "../support/engine_fixture.h"
#include "platform/tween/tween_service.h"

namespace haul::coretest::quad_ease {
namespace {

uint32_t bits(float v) {
  return std::bit_cast<uint32_t>(v);
}

TEST(QuadEase, GivesTheCurvesOwnBitsAtTheEdges) {
  const float below = std::nextafter(0.5f, 0.0f), above = std::nextafter(0.5f, 1.0f);
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float cases[] = {0.0f,  -0.0f, tiny, -tiny,  1e-20f, 0.1f,   0.25f, 1.0f / 3, below, 0.5f,
                         above, 0.75f, 0.9f, 0.998f, 1.0f,   -0.25f, 1.5f,  3e19f,    -3e19f};
  for (Ease e : {Ease::OutQuad, Ease::InOutQuad})
    for (float t : cases)
      EXPECT_EQ(bits(quadEase(quadEaseRow(e), t)), bits(evaluateEase(e, t)))
          << "ease " << static_cast<int>(e) << " t=" << t;
}

TEST(QuadEase, GivesTheCurvesOwnBitsOverTheWholeFraction) {
  // Every 97th float from 0 to 1 (about ten million): each rounding step of
  // both halves is met many times over.
  int checked = 0;
  for (uint32_t b = 0; b <= bits(1.0f); b += 97) {
    const float t = std::bit_cast<float>(b);
    for (Ease e : {Ease::OutQuad, Ease::InOutQuad})
      if (bits(quadEase(quadEaseRow(e), t)) != bits(evaluateEase(e, t))) {
        ADD_FAILURE() << "ease " << static_cast<int>(e) << " t=" << t;
        if (++checked > 10) return;
      }
  }
}

TEST(QuadEase, OnlyTheQuadraticEasesHaveARow) {
  for (int e = 0; e <= static_cast<int>(Ease::OutBack); ++e) {
    const auto ease = static_cast<Ease>(e);
    EXPECT_EQ(quadEaseRow(ease) != 0, ease == Ease::OutQuad || ease == Ease::InOutQuad) << e;
  }
}

class QuadEaseWalk : public EngineTest {};

// Root nodes, one tween each, advanced by uneven frame times: each frame's
// coordinate is from + (to - from) * curve(t) to the bit, t worked out the
// way the tweens keep time (a double clock, a float fraction), the other
// coordinates untouched.
TEST_F(QuadEaseWalk, WritesTheCurvesOwnBitsForEveryAxisAndPlainEase) {
  struct Moving {
    SceneObject* o;
    int axis;
    Ease ease;
    float from, to, duration;
  };
  TweenService& tw = engine->tweens();
  std::vector<Moving> moving;
  const Vec3 start{1.25f, -2.5f, 3.75f};
  for (Ease e : {Ease::OutQuad, Ease::InOutQuad, Ease::Linear})
    for (int axis = 0; axis < 3; ++axis)
      for (float duration : {0.7f, 1.3f}) {
        SceneObject& o = object("t");
        o.node().setPosition(start);
        const float to = axis == 1 ? -40.0f : 17.5f;
        tw.moveAxis(o, axis, to, duration).setEase(e);
        const float from = axis == 0 ? start.x : axis == 1 ? start.y : start.z;
        moving.push_back({&o, axis, e, from, to, duration});
      }
  const float steps[] = {0.013f, 0.021f, 1.0f / 60, 0.0f, 0.034f};
  double clock = 0;
  for (int frame = 0; frame < 40; ++frame) {
    const float dt = steps[frame % 5];
    tw.update(dt);
    clock += dt;
    for (const Moving& m : moving) {
      const float t = static_cast<float>(clock) * (1.0f / m.duration);
      if (t >= 0.998f) continue;  // the end's own path
      Vec3 want = start;
      float& c = m.axis == 0 ? want.x : m.axis == 1 ? want.y : want.z;
      c = m.from + (m.to - m.from) * evaluateEase(m.ease, t);
      const Vec3 at = m.o->node().position();
      EXPECT_EQ(bits(at.x), bits(want.x)) << "axis " << m.axis << " ease " << static_cast<int>(m.ease) << " t=" << t;
      EXPECT_EQ(bits(at.y), bits(want.y)) << "axis " << m.axis << " ease " << static_cast<int>(m.ease) << " t=" << t;
      EXPECT_EQ(bits(at.z), bits(want.z)) << "axis " << m.axis << " ease " << static_cast<int>(m.ease) << " t=" << t;
    }
  }
}

}  // namespace
}  // namespace haul::coretest::quad_ease
