// The slot arithmetic and jump powers of the truck stack and the store stack.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "cargo/loading_area.h"
#include "cargo/unloading_area.h"

namespace haul {
namespace {

TEST(TruckStackSlots, A96BoxPileFillsTheTwoByThreeBySixteenGrid) {
  // Box number n leaves at pile count r = 97 - n and lands with itemHoldingNo = n.
  struct Case {
    int n;
    Vec3 slot;
  } cases[] = {{1, {1.5f, 0, 0}},    {2, {3, 0, 0}},          {3, {1.5f, 0, -3}},  {6, {3, 0, -6}},
               {7, {1.5f, 1.5f, 0}}, {95, {1.5f, 22.5f, -6}}, {96, {3, 22.5f, -6}}};
  for (auto& c : cases) EXPECT_EQ(LoadingArea::slot(97 - c.n, c.n), c.slot) << "box " << c.n;
  // Every slot is used exactly once.
  std::set<std::tuple<float, float, float>> seen;
  for (int n = 1; n <= 96; ++n) {
    Vec3 s = LoadingArea::slot(97 - n, n);
    EXPECT_TRUE(seen.insert({s.x, s.y, s.z}).second) << "box " << n;
  }
}

TEST(TruckStackSlots, ASmallerPileStartsAtTheBracketOfItsCount) {
  // A pile of 60 starts at bracket 18: layer 6, x offset -54.
  EXPECT_EQ(LoadingArea::slot(60, 1), Vec3(1.5f - 54, 9, 0));
}

TEST(TruckStackSlots, JumpPowerByLayer) {
  int expect[16] = {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int layer = 0; layer < 16; ++layer)
    EXPECT_FLOAT_EQ(LoadingArea::jumpPower(layer), layer < 2 ? 1.5f : static_cast<float>(expect[layer])) << layer;
}

TEST(StoreStackSlots, BracketsLayersRowsAndColumns) {
  struct Case {
    int c;
    float fark;
    Vec3 slot;
  } cases[] = {{3, 1, {-1, 0, -3}},     {4, 0, {0, 0, -3}},      {5, 1, {-1, 0, -1.5f}}, {8, 0, {0, 0, 0}},
               {9, 1, {-1, 0.75f, -3}}, {98, 0, {0, 11.25f, 0}}, {4, 2, {-2, 0, -3}}};
  for (auto& c : cases) EXPECT_EQ(UnLoadingArea::slot(c.c, c.fark), c.slot) << "count " << c.c;
}

TEST(StoreStackSlots, JumpPowerFallsByLayerToOneAndAHalf) {
  struct Case {
    int layer;
    float power;
  } cases[] = {{0, 11.25f}, {1, 10.5f}, {5, 7.5f}, {12, 2.25f}, {13, 1.5f}, {14, 1.5f}, {15, 1.5f}};
  for (auto& c : cases) EXPECT_FLOAT_EQ(UnLoadingArea::jumpPower(c.layer), c.power) << c.layer;
}

}  // namespace
}  // namespace haul
