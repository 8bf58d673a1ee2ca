// Delivery level 1 played headless from the launch screen with the demo
// input script: loading, unloading, coins, the finish and the tripled reward.
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "app/input_script.h"
#include "cargo/cargo_point.h"
#include "cargo/star_coin_manager.h"
#include "core/level_spawner.h"
#include "core/path_follower.h"
#include "core/player_controller.h"
#include "core/score_manager.h"
#include "support/game_fixture.h"

namespace haul::testing {
using S = PlayerController::PlayerState;
namespace {

class DeliveryDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    ASSERT_TRUE(readInputScript(assetsDir() + "/demos/delivery_level1.txt", script, problem)) << problem;
    feeder = InputScriptPlayer(script);
    g.load(0);
  }
  // One frame with the script's events due at its start fed first.
  void step() {
    std::string problem;
    ASSERT_TRUE(feeder.feed(*g.engine, problem)) << problem;
    g.frame();
  }
  bool inLevel() { return g.engine->scenes().activeIndex() == 1; }
  PlayerController* player() { return inLevel() ? g.scene().findObjectOfType<PlayerController>() : nullptr; }
  int stackCount() { return g.get<CargoPoint>("truck/stack")->itemHoldingNo; }

  GameFixture g{"delivery"};
  std::vector<InputEvent> script;
  InputScriptPlayer feeder;
};

TEST_F(DeliveryDemo, PlaysFromLaunchToTheNextLevel) {
  while (!inLevel() && g.engine->time() < 10) step();
  ASSERT_TRUE(inLevel());

  // Loading: the truck waits while the pile empties; then the area keeps the run Playing.
  Vec3 start = g.find("truck")->node().position();
  SceneObject* pile = g.find("depot/pile");
  while (pile->node().childCount() > 0 && g.engine->time() < 25) {
    step();
    if (pile->node().childCount() > 0) {
      ASSERT_LT(distance(g.find("truck")->node().position(), start), 0.01f);
    }
  }
  for (int i = 0; i < 6; ++i) step();
  EXPECT_EQ(stackCount(), 96);
  EXPECT_EQ(player()->playerstate, S::Playing);
  SceneObject* stack = g.find("truck/stack");
  ASSERT_EQ(stack->node().childCount(), 97) << "96 boxes and the stack's base";
  std::set<std::tuple<int, int, int>> slots;
  for (int i = 1; i < 97; ++i) {
    Vec3 p = stack->node().child(i)->localPosition();
    slots.insert({static_cast<int>(p.x * 2), static_cast<int>(p.y * 2), static_cast<int>(p.z * 2)});
    EXPECT_TRUE(stack->node().child(i)->object().compareTag("CargoOnTruck"));
  }
  EXPECT_EQ(slots.size(), 96u) << "every box in its own slot of the 2 x 3 x 16 grid";

  // Unloading: the truck is held in Prepare until the stack is down to its base.
  ScoreManager* sm = ScoreManager::intance.get();
  while (sm->score < 960 && g.engine->time() < 60) step();
  EXPECT_EQ(sm->score, 960);
  for (int i = 0; i < 60; ++i) {
    step();
    if (player()->playerstate == S::Playing) break;
  }
  SceneObject* store = g.find("store/storeStack");
  EXPECT_EQ(store->node().childCount(), 96);
  EXPECT_EQ(g.get<StoreCargos>("store/storeStack")->itemHoldingNo, 96);
  EXPECT_EQ(stack->node().childCount(), 1);
  StarCoinManager* coins = g.get<StarCoinManager>("starManager");
  EXPECT_EQ(coins->flightsStarted(), 96);

  // Finish: the line stores the score and its triple; the panel shows 1.5 s after Finish.
  double finishAt = -1;
  while (g.engine->time() < 80 && inLevel()) {
    step();
    if (finishAt < 0 && player()->playerstate == S::Finish) {
      finishAt = g.engine->time();
      EXPECT_EQ(g.store().getInt("FinishScore"), 960);
      EXPECT_EQ(g.store().getInt("FinishScore3X"), 2880);
      EXPECT_EQ(coins->flightsArrived(), 96);
    }
    if (finishAt > 0 && !g.find("hud/finishPanel")->activeInHierarchy()) {
      EXPECT_LT(g.engine->time() - finishAt, 1.5 + 1e-6);
    }
    if (finishAt > 0 && g.find("hud/finishPanel")->activeInHierarchy()) break;
  }
  ASSERT_GT(finishAt, 0) << "the run reached the finish";
  EXPECT_NEAR(g.engine->time() - finishAt, 1.5, 0.02);

  // The tripled reward pays at once, counts into TotalScore and loads the next level 4 s later.
  int money = g.store().getInt("Money");
  double pressAt = -1;
  while (g.engine->time() < 95 && inLevel()) {
    step();
    if (pressAt < 0 && g.store().getInt("Money") != money) {
      pressAt = g.engine->time();
      EXPECT_EQ(g.store().getInt("Money"), money + 2880);
    }
  }
  ASSERT_GT(pressAt, 0) << "the demo pressed the reward button";
  EXPECT_EQ(g.engine->scenes().activeIndex(), 2);
  EXPECT_NEAR(g.engine->time() - pressAt, 4.0, 0.05);
  EXPECT_EQ(g.store().getInt("Level"), 2);
  EXPECT_EQ(g.store().getInt("TotalScore"), 2880);
}

}  // namespace
}  // namespace haul::testing
