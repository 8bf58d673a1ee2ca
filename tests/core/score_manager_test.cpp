// The money counter's display rule, the negative-balance repair and the
// 10-second snapshot.
#include "core/score_manager.h"

#include "platform/object/scene.h"
#include "support/game_fixture.h"

namespace haul::testing {
namespace {

// Checks the counter's text rule on its own, then the manager in a small scene where the balance
// lives in the store under "Money" and the label is found by name. The scene tests write the store
// or call the manager, run frames by hand, and read back the label and the store. What shows after
// a payment and what shows after a frame can differ, so the place of the frame calls matters.
TEST(ScoreManagerText, DisplayRule) {
  // The short form starts at 10000 and drops a zero decimal. 12350 and 12250 lie halfway between
  // tenths and go to the even digit, 12.4 and 12.2; 999999 rounds up to 1000 K, and a million
  // gives an empty text.
  struct Case {
    int money;
    const char* text;
  } cases[] = {{0, "0"},          {9999, "9999"},  {10000, "10 K"},    {12345, "12.3 K"}, {12350, "12.4 K"},
               {12250, "12.2 K"}, {20000, "20 K"}, {999999, "1000 K"}, {-20, "-20"},      {1000000, ""}};
  for (auto& c : cases) EXPECT_EQ(ScoreManager::counterText(c.money), c.text) << c.money;
}

class ScoreManagerScene : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameComponents();
    engine.setActiveScene(std::make_unique<Scene>(engine, "money", 1));
    SceneObject& label = engine.activeScene()->createObject("ScoreText");
    label.addComponent<Text>();
    SceneObject& o = engine.activeScene()->createObject("score");
    sm = &o.addComponent<ScoreManager>();
  }
  std::string counter() { return engine.activeScene()->findByName("ScoreText")->getComponent<Text>()->text; }
  Store store;
  Engine engine{EngineConfig{}, store};
  ScoreManager* sm = nullptr;
};

TEST_F(ScoreManagerScene, FindsTheCounterByNameAndShowsTheBalance) {
  store.setInt("Money", 12345);
  engine.frame(0.02f);
  EXPECT_EQ(counter(), "12.3 K");
}

TEST_F(ScoreManagerScene, AboveAMillionTheLastPlainTextStays) {
  store.setInt("Money", 999990);
  engine.frame(0.02f);
  sm->inreaseMoney(20);
  // The payment writes the plain number itself; the next frame has no text for 1000010 and leaves
  // it standing.
  EXPECT_EQ(counter(), "1000010");
  engine.frame(0.02f);
  EXPECT_EQ(counter(), "1000010");
}

TEST_F(ScoreManagerScene, NegativeBalanceShowsThenIsRepairedAtTheEndOfTheNextFrame) {
  store.setInt("Money", 30);
  engine.frame(0.02f);
  sm->decreaseMoney(50);
  EXPECT_EQ(counter(), "-20");
  EXPECT_EQ(store.getInt("Money"), -20);
  engine.frame(0.02f);
  // The frame draws the label before it repairs the store, so -20 shows for one more frame
  // although the store already holds 0.
  EXPECT_EQ(counter(), "-20");
  EXPECT_EQ(store.getInt("Money"), 0);
  engine.frame(0.02f);
  EXPECT_EQ(counter(), "0");
}

TEST_F(ScoreManagerScene, SnapshotEveryTenSecondsAndOnceForALongFrame) {
  store.setInt("Money", 100);
  engine.frame(0.02f);
  for (int i = 0; i < 498; ++i) engine.frame(0.02f);  // 9.98 s
  EXPECT_FALSE(store.hasKey("moneyM1"));
  // Changed just before the ten seconds are up, to show that the snapshot takes the balance of
  // that moment and not the earlier 100.
  store.setInt("Money", 150);
  engine.frame(0.02f);
  engine.frame(0.02f);
  EXPECT_EQ(store.getInt("moneyM1"), 150);

  store.setInt("Money", 300);
  float before = sm->elapsed;
  engine.frame(25.0f);
  EXPECT_EQ(store.getInt("moneyM1"), 300);
  // The remainder is kept: from 0.02, a 25 s frame gives 25.02 and leaves 5.02.
  EXPECT_NEAR(sm->elapsed, std::fmod(before + 25.0f, 10.0f), 1e-4);
}

// Balances near the int limit stop there: a wrapped sum would turn negative
// and the negative-balance repair would then wipe it to 0.
TEST_F(ScoreManagerScene, MoneyStopsAtTheIntLimitsInsteadOfWrapping) {
  struct Case {
    int start;
    int change;  // > 0 paid in, < 0 charged
    int expected;
  } cases[] = {
      {INT32_MAX - 5, 10, INT32_MAX},
      {INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MIN + 5, -10, INT32_MIN},
      {100, INT32_MIN + 1, INT32_MIN + 101},
  };
  for (const Case& c : cases) {
    // No frame runs inside the loop, so the repair cannot turn a negative result into 0 before it
    // is read. The last case charges INT32_MAX from 100 and stays within range, so it must not be
    // clamped.
    store.setInt("Money", c.start);
    if (c.change > 0)
      sm->inreaseMoney(c.change);
    else
      sm->decreaseMoney(-c.change);
    EXPECT_EQ(store.getInt("Money"), c.expected) << c.start << " changed by " << c.change;
  }
  store.setInt("Money", INT32_MAX - 1);
  sm->inreaseMoney(1000);
  engine.frame(0.02f);
  EXPECT_EQ(store.getInt("Money"), INT32_MAX) << "the repair of negative balances must never see a wrapped one";
}

}  // namespace
}  // namespace haul::testing
