// The levels' traffic: every car a spawner sends out meets an exit and is
// gone once it has had time to cross, so the number of cars on a level
// stays bounded however long it is played.
#include <algorithm>
#include <string>
#include <vector>

#include "hazards/car_instantiate.h"
#include "hazards/car_instantiate_3way.h"
#include "support/game_fixture.h"

namespace haul::testing {
namespace {

// The longest lane (the highway, about 180 units at 15 per second) takes 12 s.
constexpr double kSpawnWindow = 10.0;
constexpr double kCrossingTime = 20.0;

class TrafficExits : public ::testing::TestWithParam<int> {};

TEST_P(TrafficExits, EveryCarSentOutIsTakenOffAtAnExit) {
  const int level = GetParam();
  GameFixture game;
  game.load(level);
  Scene& scene = game.scene();
  ASSERT_FALSE(scene.findObjectsOfType<CarInstantiate>().empty() &&
               scene.findObjectsOfType<CarInstantiate3Way>().empty())
      << "level " << level << " has no traffic";
  // The level's own cars (templates parked below it, cars authored on side
  // roads) are not sent out by a spawner.
  std::vector<SceneObject*> authored = scene.findWithTag("Car");
  // The run stays in Prepare (nobody taps): the cars drive all along.
  game.runUntil(kSpawnWindow);
  std::vector<Handle<SceneObject>> sent;
  for (SceneObject* car : scene.findWithTag("Car"))
    if (std::find(authored.begin(), authored.end(), car) == authored.end()) sent.push_back(car);
  ASSERT_FALSE(sent.empty()) << "level " << level;
  game.runUntil(kSpawnWindow + kCrossingTime);
  int driving = 0;
  for (const Handle<SceneObject>& car : sent) driving += static_cast<bool>(car);
  EXPECT_EQ(driving, 0) << "level " << level << ": cars of the first " << kSpawnWindow << " s still drive "
                        << kCrossingTime << " s later";
}

// Every level with a spawner: cross traffic (8, 10, 12, 14, 16, 19), the
// three-lane highway (11), both (15, 18).
INSTANTIATE_TEST_SUITE_P(Levels, TrafficExits, ::testing::Values(8, 10, 11, 12, 14, 15, 16, 18, 19),
                         [](const ::testing::TestParamInfo<int>& i) { return "Level" + std::to_string(i.param); });

}  // namespace
}  // namespace haul::testing
