// The vehicles of the real levels: their triggers float clear of the ground
// until struck, and a struck vehicle's solid box stands on the road as its
// whole box did.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

#include "core/player_controller.h"
#include "hazards/obstacle.h"
#include "platform/physics/box_shape.h"
#include "support/game_fixture.h"

namespace haul::testing {
namespace {

// The ground's box tops out at -0.02; Bullet pairs two boxes whose bounds,
// each grown by the collision margin and the contact threshold (0.06) and a
// moving body's by 0.02 more, meet: a trigger must stay 0.14 above it.
constexpr float kGroundTop = -0.02f;
constexpr float kPairReach = 0.14f;

struct Extent {
  float bottom, top;
};
Extent extentOf(const BoxShape& b) {
  return {b.centre.y - 0.5f * b.size.y, b.centre.y + 0.5f * b.size.y};
}

struct LevelCase {
  int level;
  int vehicles;  // obstacles with a clearance: cars, machines, trailer rigs
};

class VehicleTriggers : public ::testing::TestWithParam<LevelCase> {};

TEST_P(VehicleTriggers, FloatClearOfTheGroundUntilStruckThenStandOnTheRoad) {
  const LevelCase c = GetParam();
  GameFixture game;
  game.store().setInt("Level", c.level);
  game.load(c.level);
  game.frame();
  Scene& scene = game.scene();
  PlayerController* truck = scene.findObjectOfType<PlayerController>();
  ASSERT_NE(truck, nullptr);
  BoxShape* truckBox = truck->getComponent<BoxShape>();
  ASSERT_NE(truckBox, nullptr);
  const Extent truckExtent = extentOf(*truckBox);

  int vehicles = 0;
  for (Obstacle* o : scene.findObjectsOfType<Obstacle>()) {
    BoxShape* box = o->getComponent<BoxShape>();
    ASSERT_NE(box, nullptr) << o->object().name();
    ASSERT_TRUE(box->isTrigger);
    const Extent before = extentOf(*box);
    if (o->groundClearance > 0) {
      ++vehicles;
      EXPECT_EQ(before.bottom, o->groundClearance) << o->object().name() << ": the trigger starts at the clearance";
      // Standing on the road (the car templates are parked far below it).
      EXPECT_GT(before.bottom, kGroundTop + kPairReach) << o->object().name() << " would pair with the ground";
    }
    // The truck meets it wherever their boxes cross in plan: its box spans the trigger's height.
    EXPECT_LT(truckExtent.bottom, before.bottom) << o->object().name();
    EXPECT_GT(truckExtent.top, std::min(before.top, 2.0f)) << o->object().name();

    o->onTriggerEnter(*truckBox);  // struck: the run ends and the obstacle turns solid
    ASSERT_FALSE(box->isTrigger);
    const Extent after = extentOf(*box);
    const float floor = o->groundClearance > 0 ? 0.0f : before.bottom;
    EXPECT_EQ(std::bit_cast<uint32_t>(after.bottom), std::bit_cast<uint32_t>(floor))
        << o->object().name() << ": solid, it stands on the road";
    EXPECT_EQ(std::bit_cast<uint32_t>(after.top), std::bit_cast<uint32_t>(before.top)) << o->object().name();
  }
  EXPECT_EQ(vehicles, c.vehicles);
}

// Level 19 holds a machine, two trailer rigs and the train (whose box floats
// by itself and keeps it);
// level 6 two machines and three cars on a side road.
INSTANTIATE_TEST_SUITE_P(Levels, VehicleTriggers, ::testing::Values(LevelCase{19, 1 + 2}, LevelCase{6, 2 + 3}),
                         [](const ::testing::TestParamInfo<LevelCase>& i) {
                           return "Level" + std::to_string(i.param.level);
                         });

}  // namespace
}  // namespace haul::testing
