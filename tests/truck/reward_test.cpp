// The tripled reward: pays at once, counts the triple into "TotalScore" in
// chunks of 100 every 0.1 s, loads the next level 4 s after the press; a
// double tap pays once.
#include "core/level_spawner.h"
#include "core/player_controller.h"
#include "core/score_manager.h"
#include "platform/audio/audio_system.h"
#include "support/game_fixture.h"

namespace haul::testing {
namespace {

class Reward : public ::testing::Test {
 protected:
  void SetUp() override {
    g.store().setInt("Level", 2);
    g.load(2);  // a level with the finish panel and no truck
    g.frame();
  }
  void finishWithScore(int score) {
    ScoreManager::intance->score = score;
    g.store().setInt("FinishScore", score);
    g.store().setInt("FinishScore3X", 3 * score);
    g.scene().findObjectOfType<PlayerController>()->playerstate = PlayerController::PlayerState::Finish;
    g.runUntil(g.engine->time() + 1.6);
  }
  GameFixture g{"delivery"};
};

TEST_F(Reward, Score120CountsOneHundredOneHundredAndOneSixty) {
  finishWithScore(120);
  g.store().setInt("Money", 1000);
  g.store().setInt("TotalScore", 0);
  g.engine->audio().drain();
  std::vector<int> totals;
  g.press("hud/rewardButton");
  EXPECT_EQ(g.store().getInt("Money"), 1360) << "the triple is paid at once";
  totals.push_back(g.store().getInt("TotalScore"));  // the first pass runs with the press
  for (int i = 0; i < 40; ++i) {
    int before = g.store().getInt("TotalScore");
    g.frame();
    if (g.store().getInt("TotalScore") != before) totals.push_back(g.store().getInt("TotalScore") - before);
  }
  ASSERT_EQ(totals, (std::vector<int>{100, 100, 160}));
  int sum = 0;
  for (int t : totals) sum += t;
  EXPECT_EQ(sum, 360);
  EXPECT_EQ(g.store().getInt("FinishScore3X"), 0);
  int ticks = 0;
  for (auto& e : g.engine->audio().drain()) ticks += e.clip == "audio2";
  EXPECT_EQ(ticks, 3) << "three coin sounds";
}

TEST_F(Reward, NextLevelLoadsFourSecondsAfterThePress) {
  finishWithScore(50);
  g.press("hud/rewardButton");
  double pressed = g.engine->time() - 1.0 / 60;  // the click fired on the release frame
  while (g.engine->scenes().activeIndex() == 2 && g.engine->time() < pressed + 6) g.frame();
  EXPECT_NEAR(g.engine->time() - pressed, 4.0, 0.05);
  EXPECT_EQ(g.store().getInt("Level"), 3);
}

TEST_F(Reward, ADoubleTapPaysOnceAndLoadsOnce) {
  finishWithScore(100);
  g.store().setInt("Money", 0);
  g.press("hud/rewardButton");
  g.press("hud/rewardButton");
  g.scene().findObjectOfType<LevelSpawner>()->RewardNextLevel();
  EXPECT_EQ(g.store().getInt("Money"), 300);
  g.runUntil(g.engine->time() + 4.5);
  EXPECT_EQ(g.store().getInt("Level"), 3) << "one level step, not three";
}

}  // namespace
}  // namespace haul::testing
