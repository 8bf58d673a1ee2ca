// Unlock points on a small scene built in code: opening at once, payment
// ticks and their timing, the money dip, stepping off early and the rules of
// the "Store1", "Level1" and "Level2" keys.
#include "stations/money_point.h"

#include <algorithm>

#include "core/player_controller.h"
#include "core/score_manager.h"
#include "core/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/character_mover.h"
#include "platform/render/mesh_renderer.h"
#include "support/game_fixture.h"
#include "support/run_for.h"

namespace haul::testing {
namespace {

// Fixture for one unlock point and one walker. The store belongs to the fixture and outlives
// newLevel(), which replaces only the scene; this is how tests check what a price or a paid point
// looks like at the next level start.
class UnlockPoint : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameComponents();
    engine.log().setQuiet(true);
    // Keeps the log lines so that girdi() can count the frames in which a point was paying.
    engine.log().sink = [this](Log::Level, const std::string& line) { logLines.push_back(line); };
    newLevel();
  }
  // A fresh level scene: managers first (they update before the point), the walker off the point.
  void newLevel() {
    // The old scene goes with its objects, so the pointers the fixture kept from an earlier
    // point() call are stale until point() is called again.
    engine.setActiveScene(std::make_unique<Scene>(engine, "walk", 1));
    Scene& s = scene();
    s.createObject("score").addComponent<ScoreManager>();
    s.createObject("sound").addComponent<SoundManager>().audio7 = "audio7";
    s.createObject("player").addComponent<PlayerController>();
    walker = &s.createObject("walker");
    walker->setTag("Player");
    walker->node().setPosition(kAway);
    walker->addComponent<CharacterMover>();
  }
  Scene& scene() { return *engine.activeScene(); }
  // A point at the origin with a 3 x 2 x 3 trigger, its price label and its area.
  MoneyPoint& point(const std::string& key) {
    SceneObject& p = scene().createObject("point");
    BoxShape& box = p.addComponent<BoxShape>();
    box.size = {3, 2, 3};
    box.isTrigger = true;
    SceneObject& label = scene().createObject("label");
    label.node().setParent(&p.node(), false);
    label.addComponent<WorldText>();
    area = &scene().createObject("area");
    // Starts hidden, so that an active area afterwards can only come from the point having opened.
    area->setActive(false);
    MoneyPoint& m = p.addComponent<MoneyPoint>();
    m.ObjName = key;
    m.MoneyCountObj = &label;
    m.OpenObj = area;
    pointObj = &p;
    // Points into the label's own text. The label is a child of the point and goes with it, so a
    // test that reads the text after opening must detach the label first.
    labelText = &label.getComponent<WorldText>()->text;
    return m;
  }
  void frame() { engine.frame(1.0f / 60); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void run(double seconds) { runFor(engine, seconds); }
  void stepOn() { walker->node().setPosition({0, 1, 0}); }
  void stepOff() { walker->node().setPosition(kAway); }
  // Steps on and runs until the point counts the walker as standing on it.
  void standUntilFull(MoneyPoint& m) {
    // Gives up after 120 frames, or 2 s, well beyond the 0.7 s or so that the point needs to set
    // its flag.
    stepOn();
    for (int i = 0; i < 120 && !m.isfull; ++i) frame();
    ASSERT_TRUE(m.isfull);
  }
  int money() { return store.getInt("Money"); }
  int sounds(const char* clip, float volume) {
    int n = 0;
    // Draining empties the list, so each call counts only the sounds since the call before; one
    // made for its side effect discards the earlier ones.
    for (auto& e : engine.audio().drain()) n += e.clip == clip && e.volume == volume;
    return n;
  }
  int girdi() { return static_cast<int>(std::count(logLines.begin(), logLines.end(), "Girdi")); }

  static constexpr Vec3 kAway{0, 1, -20};
  Store store;
  Engine engine{EngineConfig{}, store};
  std::vector<std::string> logLines;
  SceneObject* walker = nullptr;
  SceneObject* pointObj = nullptr;
  SceneObject* area = nullptr;
  std::string* labelText = nullptr;
};

TEST_F(UnlockPoint, AKeyNeverWrittenOpensOnTheFirstFrameWithoutPayment) {
  store.setInt("Money", 1000);
  point("Gate7");
  scene().findByName("label")->node().setParent(nullptr);  // keep the label readable once the point is gone
  Handle<SceneObject> p = pointObj;
  frame();
  EXPECT_EQ(*labelText, "$0");
  EXPECT_FALSE(p);
  EXPECT_TRUE(area->activeSelf());
  EXPECT_EQ(money(), 1000);
  // Reading a missing key as price 0 must not write it: the point opens and the store stays as it
  // was.
  EXPECT_FALSE(store.hasKey("Gate7"));
  EXPECT_EQ(sounds("audio7", 0.2f), 0) << "opening at the start is silent";
}

TEST_F(UnlockPoint, ThreeTicksPayThreeHundredAndOpenAFifteenthOfASecondLater) {
  store.setInt("Gate1", 300);
  store.setInt("Money", 1000);
  MoneyPoint& m = point("Gate1");
  Handle<SceneObject> p = pointObj;
  frame();
  EXPECT_EQ(*labelText, "$300");
  standUntilFull(m);
  // A tick every third frame of 1/60 s: at 3, 6 and 9 frames after isfull.
  std::vector<int> values;
  // Eight frames cover the ticks at frames 3 and 6, so 200 of the 300 are paid. The loop stops
  // just before the tick at frame 9, to show that the point is still closed with 100 left.
  for (int i = 1; i <= 8; ++i) {
    frame();
    values.push_back(store.getInt("Gate1"));
  }
  EXPECT_EQ(values, (std::vector<int>{300, 300, 200, 200, 200, 100, 100, 100}));
  EXPECT_EQ(*labelText, "$100");
  EXPECT_EQ(money(), 800);
  EXPECT_TRUE(p);
  EXPECT_FALSE(area->activeSelf());
  // Throws away whatever has played so far, so that the count below holds only the opening sound
  // of the ninth frame.
  sounds("audio7", 0.2f);
  // The last tick, the removal of the point and the showing of the area fall in this one frame.
  frame();
  EXPECT_EQ(store.getInt("Gate1"), 0);
  EXPECT_EQ(money(), 700);
  EXPECT_FALSE(p);
  EXPECT_TRUE(area->activeSelf());
  EXPECT_EQ(sounds("audio7", 0.2f), 1);
  EXPECT_EQ(girdi(), 9) << "one line per paying frame";
  // Another half second would hold about ten ticks; the balance must not move once the point is
  // gone.
  run(0.5);
  EXPECT_EQ(money(), 700);
}

TEST_F(UnlockPoint, TheLastTickMayDipTheBalanceBelowZeroUntilTheCounterRepairsIt) {
  store.setInt("Gate2", 300);
  store.setInt("Money", 150);
  MoneyPoint& m = point("Gate2");
  Handle<SceneObject> p = pointObj;
  frame();
  standUntilFull(m);
  // The first tick takes 150 to 50. The second still runs because 50 is above zero, and it takes a
  // full 100, which leaves -50.
  frames(6);  // two ticks
  EXPECT_EQ(store.getInt("Gate2"), 100);
  EXPECT_EQ(money(), -50);
  // The score manager updates before the point, so the negative balance lasts until the next
  // frame. It is then back at 0 before the point looks at it, which is why no seventh paying line
  // is logged.
  frame();
  EXPECT_EQ(money(), 0);
  run(1.0);
  EXPECT_EQ(store.getInt("Gate2"), 100) << "no money, no ticks";
  EXPECT_EQ(*labelText, "$100");
  EXPECT_TRUE(p);
  EXPECT_EQ(girdi(), 6);
}

TEST_F(UnlockPoint, SteppingOffEarlyClearsTheFlagButThePendingWaitStillSetsIt) {
  store.setInt("Gate3", 500);
  store.setInt("Money", 1000);
  MoneyPoint& m = point("Gate3");
  frame();
  stepOn();
  // Shorter than the 0.7 s wait, so the walker leaves while the wait is still pending.
  run(0.3);
  EXPECT_FALSE(m.isfull);
  stepOff();
  run(0.1);
  EXPECT_FALSE(m.isfull);
  run(0.5);
  EXPECT_TRUE(m.isfull) << "0.7 s after entering";
  // The flag alone does not pay. The walker must also be found by the probe at that moment, and it
  // is 20 away.
  run(1.0);
  EXPECT_EQ(store.getInt("Gate3"), 500) << "not inside the probe: nothing is paid";
  EXPECT_EQ(money(), 1000);
  EXPECT_EQ(girdi(), 0);
}

TEST_F(UnlockPoint, OnlyTheProbeSphereAroundTheWaitPointCounts) {
  store.setInt("Gate4", 500);
  store.setInt("Money", 1000);
  MoneyPoint& m = point("Gate4");
  SceneObject& wait = scene().createObject("wait");
  // The trigger stays at the origin while the probe moves to z 10. The walker therefore still sets
  // the flag but is out of the probe's reach.
  wait.node().setPosition({0, 0, 10});
  m.waitPoint = &wait;
  frame();
  standUntilFull(m);
  run(0.5);
  EXPECT_EQ(store.getInt("Gate4"), 500);
  m.whatIsPlayer = 1 << 3;  // the walker is on layer 0
  // With no wait point the probe is centred on the point itself, where the walker stands, so only
  // the wrong layer mask now holds the payment back.
  m.waitPoint.reset();
  run(0.5);
  EXPECT_EQ(store.getInt("Gate4"), 500);
  // Bit 0 is the walker's layer. Nothing else changes, so the payment that starts now is due to
  // the mask.
  m.whatIsPlayer = 1;
  run(0.5);
  EXPECT_LT(store.getInt("Gate4"), 500);
}

TEST_F(UnlockPoint, AStoreKeyTakesItsLastHundredButOpensOnlyAtTheNextLevelStart) {
  store.setInt("Store1", 100);
  store.setInt("Money", 1000);
  MoneyPoint& m = point("Store1");
  Handle<SceneObject> p = pointObj;
  frame();
  standUntilFull(m);
  // Time for about ten ticks, of which only the first may pay: the price goes from 100 to 0 at the
  // third frame and stays there.
  run(0.5);
  EXPECT_EQ(store.getInt("Store1"), 0);
  EXPECT_EQ(money(), 900) << "paid once: nothing is taken from a point at 0";
  EXPECT_EQ(girdi(), 3) << "and it is not paying any more";
  EXPECT_EQ(*labelText, "$0");
  EXPECT_TRUE(p);
  EXPECT_FALSE(area->activeSelf());
  EXPECT_EQ(sounds("audio7", 0.2f), 0);

  // The store still holds 0 for this key, and the new point finds it at its start and opens.
  newLevel();
  point("Store1");
  Handle<SceneObject> again = pointObj;
  frames(2);
  EXPECT_FALSE(again);
  EXPECT_TRUE(area->activeSelf());
}

TEST_F(UnlockPoint, LevelKeysTickWithoutTakingMoneyOrChangingTheirValue) {
  for (const char* key : {"Level1", "Level2"}) {
    SCOPED_TRACE(key);
    newLevel();
    // The log lines belong to the fixture and survive newLevel(), so the second key would
    // otherwise count the first one's lines as well.
    logLines.clear();
    store.setInt(key, 500);
    store.setInt("Money", 1000);
    MoneyPoint& m = point(key);
    Handle<SceneObject> p = pointObj;
    frame();
    standUntilFull(m);
    // About 60 frames, each logging a line while the point is paying, hence more than 50 below.
    run(1.0);
    EXPECT_GT(girdi(), 50) << "the ticks run";
    EXPECT_EQ(store.getInt(key), 500);
    EXPECT_EQ(money(), 1000);
    EXPECT_EQ(*labelText, "$500");
    EXPECT_TRUE(p);
  }
}

TEST_F(UnlockPoint, APriceThatIsNotAMultipleOfAHundredEndsOnItsRemainder) {
  store.setInt("Gate5", 250);
  store.setInt("Money", 1000);
  MoneyPoint& m = point("Gate5");
  Handle<SceneObject> p = pointObj;
  frame();
  standUntilFull(m);
  // The ticks take 100, 100 and then only the 50 that is left, so exactly 250 is paid and the
  // price ends at 0 instead of -50.
  run(0.5);
  EXPECT_FALSE(p);
  EXPECT_EQ(store.getInt("Gate5"), 0);
  EXPECT_EQ(money(), 750);
}

// The starting price: a point seen for the first time takes its PValue as
// its price; a point whose price is stored (part paid, or paid to 0) keeps it.
TEST_F(UnlockPoint, AStartingPriceComesFromPValueOnlyWhenNoPriceIsStored) {
  struct Case {
    const char* what;
    bool stored;
    int storedValue;
    int wantValue;
    bool wantOpen;
  };
  const Case cases[] = {
      {"fresh store: the PValue is the price", false, 0, 800, false},
      {"part paid: the stored remainder wins", true, 300, 300, false},
      {"paid to 0: stays open, not re-priced", true, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Wipes the balance along with the price, so money is set again below for each case.
    store.deleteAll();
    if (c.stored) store.setInt("Gate8", c.storedValue);
    store.setInt("Money", 1000);
    newLevel();
    MoneyPoint& m = point("Gate8");
    m.PValue = 800;
    // Detached so that the label can still be read in the case where the point opens and is
    // removed.
    scene().findByName("label")->node().setParent(nullptr);
    Handle<SceneObject> p = pointObj;
    frame();
    // The default of -1 separates a key that is missing from one stored as 0.
    EXPECT_EQ(store.getInt("Gate8", -1), c.wantValue);
    EXPECT_EQ(*labelText, "$" + std::to_string(c.wantValue));
    EXPECT_EQ(static_cast<bool>(p), !c.wantOpen);
    EXPECT_EQ(area->activeSelf(), c.wantOpen);
    EXPECT_EQ(money(), 1000);
  }
}

TEST_F(UnlockPoint, APricedPointIsPaidFromItsPValueAndStaysOpenNextLevel) {
  store.setInt("Money", 1000);
  MoneyPoint& m = point("Gate9");
  m.PValue = 200;
  Handle<SceneObject> p = pointObj;
  frame();
  standUntilFull(m);
  // Two ticks pay the 200; the stored 0 they leave behind is what marks the point as paid.
  run(0.5);
  EXPECT_FALSE(p);
  EXPECT_EQ(money(), 800);
  EXPECT_EQ(store.getInt("Gate9", -1), 0);
  newLevel();
  MoneyPoint& again = point("Gate9");
  // The same starting price as before. Because a 0 is stored, it is ignored: the point opens and
  // the balance stays at 800.
  again.PValue = 200;
  Handle<SceneObject> q = pointObj;
  frames(2);
  EXPECT_FALSE(q) << "a paid point is not priced again";
  EXPECT_EQ(money(), 800);
}

TEST_F(UnlockPoint, LevelKeysAreNeverPricedFromPValue) {
  for (const char* key : {"Level1", "Level2"}) {
    SCOPED_TRACE(key);
    newLevel();
    MoneyPoint& m = point(key);
    // For an ordinary key this would be stored as the price on the first frame; for the level keys
    // the store must stay without an entry.
    m.PValue = 500;
    frame();
    EXPECT_FALSE(store.hasKey(key));
  }
}

}  // namespace
}  // namespace haul::testing
