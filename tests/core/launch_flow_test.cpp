// The launch scene on the real assets: launch counter, first-launch grant,
// splash, and the start tap that loads the stored level.
#include <filesystem>

#include "core/main_scene_manager.h"
#include "support/game_fixture.h"

namespace haul::testing {
namespace {

TEST(LaunchFlow, FreshStoreCountsGrantsAndLoadsLevelOneOnTap) {
  GameFixture g("delivery");
  g.load(0);
  g.frame();
  EXPECT_EQ(g.store().getInt("TimesLaunched"), 1);
  EXPECT_EQ(g.store().getInt("Money"), 1200);
  EXPECT_EQ(g.store().getInt("NewTruck02"), 1000);
  EXPECT_TRUE(g.logged("Review launched 1 times"));

  // The splash stays until 5 s and gives way to the start screen then.
  g.runUntil(4.9);
  EXPECT_TRUE(g.find("splash")->activeInHierarchy());
  EXPECT_FALSE(g.find("mainMenu")->activeInHierarchy());
  g.runUntil(5.05);
  EXPECT_FALSE(g.find("splash")->activeInHierarchy());
  EXPECT_TRUE(g.find("mainMenu")->activeInHierarchy());
  EXPECT_EQ(g.store().getInt("Level"), 1);  // the start screen repairs a missing level

  g.runUntil(6.0);
  g.tap(540, 960);
  EXPECT_EQ(g.engine->scenes().activeIndex(), 1);
  EXPECT_EQ(g.engine->scenes().activeName(), "delivery_level1");
}

TEST(LaunchFlow, TapBeforeTheStartScreenDoesNothing) {
  GameFixture g("delivery");
  g.load(0);
  g.runUntil(2.0);
  g.tap(540, 960);
  g.frames(5);
  EXPECT_EQ(g.engine->scenes().activeIndex(), 0);
}

TEST(LaunchFlow, SecondLaunchCountsTwoAndKeepsTheMoney) {
  auto dir = std::filesystem::temp_directory_path() / ("haul-launch-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "delivery.db").string();
  {
    Store s;
    ASSERT_TRUE(s.open(path).ok);
    GameFixture g("delivery", &s);
    g.load(0);
    g.frames(3);
    s.setInt("Money", 5000);
    g.frame();
  }
  {
    Store s;
    ASSERT_TRUE(s.open(path).ok);
    GameFixture g("delivery", &s);
    g.load(0);
    g.frames(3);
    EXPECT_EQ(s.getInt("TimesLaunched"), 2);
    EXPECT_EQ(s.getInt("Money"), 5000);
    EXPECT_TRUE(g.logged("Review launched 2 times"));
  }
  std::filesystem::remove_all(dir);
}

TEST(LaunchFlow, RatedStoreIsNotCountedAndStoreWipeGrantsAgain) {
  GameFixture g("delivery");
  g.store().setInt("isRated", 1);
  g.store().setInt("TimesLaunched", 4);
  g.load(0);
  g.frames(2);
  EXPECT_EQ(g.store().getInt("TimesLaunched"), 4);
  EXPECT_EQ(g.store().getInt("Money"), 0);

  g.store().deleteAll();
  g.load(0);
  g.frames(2);
  EXPECT_EQ(g.store().getInt("TimesLaunched"), 1);
  EXPECT_EQ(g.store().getInt("Money"), 1200);
}

TEST(LaunchFlow, AnalyticsStartsOnceForTheLaunchScreen) {
  GameFixture g("delivery");
  g.load(0);
  g.frames(2);
  EXPECT_EQ(g.engine->analyticsInitCount(), 1);
}

// Stored values from another build or at the int limit: the launch counter
// stays at the limit, and a level the build list does not have plays the
// last level with a warning instead of failing at every launch.
TEST(LaunchFlow, StoredValuesAtTheirLimitsStillLaunch) {
  struct Case {
    int times;
    int level;
    int expectedTimes;
    int expectedScene;
    bool warned;
  } cases[] = {
      {INT32_MAX, 1, INT32_MAX, 1, false},
      {4, 999, 5, -1, true},  // -1: the build's last level
      {4, INT32_MAX, 5, -1, true},
  };
  for (const Case& c : cases) {
    Store s;
    s.setInt("TimesLaunched", c.times);
    s.setInt("Level", c.level);
    GameFixture g("delivery", &s);
    g.load(0);
    g.runUntil(6.0);
    g.tap(540, 960);
    g.frames(2);
    int last = g.engine->scenes().sceneCount() - 1;
    EXPECT_EQ(s.getInt("TimesLaunched"), c.expectedTimes) << c.times;
    EXPECT_EQ(g.engine->scenes().activeIndex(), c.expectedScene < 0 ? last : c.expectedScene) << c.level;
    EXPECT_EQ(
        g.logged("The saved level " + std::to_string(c.level) + " has no scene in this build (its last level is " +
                 std::to_string(last) + "), so the last level is played."),
        c.warned)
        << c.level;
    EXPECT_EQ(s.getInt("Level"), c.level) << "the stored level is kept as it is";
  }
}

}  // namespace
}  // namespace haul::testing
