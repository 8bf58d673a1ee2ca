// Products of placements take a shorter path than the full 4x4 product; the
// drawn picture and every world value derived from matrices rely on the two
// giving the same bits, zeros' signs included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "platform/math/math.h"

namespace haul {
namespace {

// The textbook product: every element sums all four terms from 0.
Mat4 fullProduct(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  return r;
}

bool sameBits(const Mat4& a, const Mat4& b) {
  return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

class PoseMaker {
 public:
  explicit PoseMaker(uint32_t seed) : rng_(seed) {}
  float any(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  // Mostly general poses; often with exact zeros, quarter turns, negative
  // or zero scales, where the sign of a zero product shows.
  Mat4 pose() {
    int kind = std::uniform_int_distribution<int>(0, 5)(rng_);
    Vec3 t{any(-50, 50), any(-5, 5), any(-200, 200)};
    Quat q = normalize(Quat{any(-1, 1), any(-1, 1), any(-1, 1), any(-1, 1)});
    Vec3 s{any(0.1f, 3), any(0.1f, 3), any(0.1f, 3)};
    switch (kind) {
      case 0:
        break;
      case 1:
        q = Quat::euler(0, 90.0f * static_cast<float>(std::uniform_int_distribution<int>(0, 3)(rng_)), 0);
        break;
      case 2:
        s = {-s.x, s.y, -s.z};
        break;
      case 3:
        s = {0, s.y, 1};
        t = {0, -0.0f, t.z};
        break;
      case 4:
        q = Quat::identity();
        s = Vec3::one();
        t = Vec3::zero();
        break;
      default:
        q = Quat{0, -0.0f, 0, 1};
        t = {-0.0f, 0, -t.z};
        break;
    }
    return Mat4::trs(t, q, s);
  }

 private:
  std::mt19937 rng_;
};

TEST(MatrixProduct, PlacementProductsHaveTheBitsOfTheFullProduct) {
  PoseMaker make(20261224);
  for (int i = 0; i < 20000; ++i) {
    const Mat4 a = make.pose(), b = make.pose(), c = make.pose();
    ASSERT_TRUE(sameBits(a * b, fullProduct(a, b))) << "pair " << i;
    // Chains as the hierarchy builds them: (parent * child) * mesh.
    ASSERT_TRUE(sameBits((a * b) * c, fullProduct(fullProduct(a, b), c))) << "chain " << i;
  }
}

// A mesh's own size and centre after its node's placement.
TEST(MatrixProduct, ScalingThenMovingAPlacementHasTheBitsOfTheFullProduct) {
  PoseMaker make(42);
  for (int i = 0; i < 20000; ++i) {
    const Mat4 a = make.pose();
    const int kind = i % 4;
    Vec3 size{make.any(0.05f, 4), make.any(0.05f, 4), make.any(0.05f, 4)};
    Vec3 centre{make.any(-2, 2), make.any(-2, 2), make.any(-2, 2)};
    if (kind == 1) size = Vec3::one(), centre = Vec3::zero();
    if (kind == 2) size = {-size.x, 0, size.z}, centre = {0, -0.0f, centre.z};
    ASSERT_TRUE(sameBits(a.timesScaleThenMove(centre, size), fullProduct(a, Mat4::trs(centre, Quat::identity(), size))))
        << "case " << i;
  }
}

TEST(MatrixProduct, ProjectionsAndOtherFullMatricesUseTheFullProduct) {
  PoseMaker make(7);
  const Mat4 projection = Mat4::perspective(60, 9.0f / 16.0f, 0.3f, 1000);
  Mat4 skewedBottom = make.pose();
  skewedBottom.m[3] = 0.25f;  // not a placement: the bottom row matters
  Mat4 scaledW = make.pose();
  scaledW.m[15] = 2;
  for (const Mat4& odd : {projection, skewedBottom, scaledW})
    for (int i = 0; i < 200; ++i) {
      const Mat4 p = make.pose();
      EXPECT_TRUE(sameBits(odd * p, fullProduct(odd, p)));
      EXPECT_TRUE(sameBits(p * odd, fullProduct(p, odd)));
      EXPECT_TRUE(sameBits(odd.timesScaleThenMove({1, 2, 3}, {2, 0.5f, 1}),
                           fullProduct(odd, Mat4::trs({1, 2, 3}, Quat::identity(), {2, 0.5f, 1}))));
    }
}

// The test every product asks first (is the bottom row 0 0 0 1?) answers as
// comparing the floats would, for each lane and each kind of value.
TEST(MatrixProduct, ThePlacementTestAnswersAsTheFloatComparison) {
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {0.0f,  -0.0f,
                          tiny,  -tiny,
                          nan,   1.0f,
                          -1.0f, std::nextafter(1.0f, 2.0f),
                          2.0f,  std::numeric_limits<float>::infinity()};
  for (int lane : {3, 7, 11, 15})
    for (float v : values) {
      Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {1, 2, 3});
      m.m[lane] = v;
      const bool expected = m.m[3] == 0 && m.m[7] == 0 && m.m[11] == 0 && m.m[15] == 1;
      EXPECT_EQ(m.isAffine(), expected) << "lane " << lane << " value " << v;
    }
  Mat4 negativeZeros;
  negativeZeros.m[3] = negativeZeros.m[7] = negativeZeros.m[11] = -0.0f;
  EXPECT_TRUE(negativeZeros.isAffine());
}

// The drawing data and the kept world poses skip the check for matrices made
// by trs: whatever the values, even infinite or NaN ones, trs makes a
// placement, so timesPlacement is the product operator* would take.
TEST(MatrixProduct, TrsAlwaysMakesAPlacement) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Mat4 parent = Mat4::trs({1, 2, 3}, Quat::euler(0, 30, 0), {2, 2, 2});
  for (float v : {0.0f, -0.0f, 1.0f, inf, -inf, nan}) {
    const Mat4 local = Mat4::trs({v, 1, 2}, Quat{v, 0, 0, 1}, {v, 1, v});
    EXPECT_TRUE(local.isAffine()) << v;
    EXPECT_TRUE(sameBits(parent.timesPlacement(local), parent * local)) << v;
  }
}

}  // namespace
}  // namespace haul
