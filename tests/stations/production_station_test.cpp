// Production stations: timing of production and its pause when full, the
// stacking patterns, the stack order of pick-ups, which carriers are served,
// the jump onto the carrier, and the mended cases (no stored interval, a
// type-3 station on another level, a stand larger than six).
#include "chain_fixture.h"

namespace haul::testing {
namespace {

class Stations : public ChainScene {
 protected:
  Stations() {
    store.setFloat(keys::Checkout[0], 0.5f);
    store.setFloat(keys::Checkout[1], 5);
    store.setFloat(keys::Checkout[2], 5);
  }
  // A station of `type` at `at` with its trigger and stand.
  CollectorIncome& station(int type, Vec3 at, int capacity = 6) {
    SceneObject& o = trigger("station" + std::to_string(type), nullptr, at, {4, 3, 3});
    SceneObject& stand = scene().createObject("stand");
    stand.node().setParent(&o.node(), false);
    stand.node().setLocalPosition({5, 0.5f, 0});
    CollectorIncome& c = o.addComponent<CollectorIncome>();
    c.collectorType = type;
    c.collectorCapasity = capacity;
    c.itemStandTransform = &stand;
    for (int k = 1; k <= 3; ++k) c.Order.push_back(prefab("item_" + std::to_string(k)));
    return c;
  }
  int onStand(CollectorIncome& c) { return c.itemStandTransform->node().childCount(); }
  // Drives a carrier into the station and back out.
  void passThrough(CarType& car, CollectorIncome& s) {
    Vec3 away = car.node().position();
    car.node().setPosition(s.node().position());
    frames(2);
    car.node().setPosition(away);
    frames(2);
  }
};

TEST_F(Stations, ATypeOneStationMakesAnItemEveryHalfSecondAndPausesWhenFull) {
  CollectorIncome& s = station(1, {0, 1, 0});
  std::vector<double> madeAt;
  int seen = 0;
  while (engine->time() < 4.8) {
    frame();
    if (onStand(s) > seen) {
      seen = onStand(s);
      madeAt.push_back(engine->time());
    }
  }
  ASSERT_EQ(madeAt.size(), 6u);
  EXPECT_NEAR(madeAt.front(), 0.5, 0.02);
  EXPECT_NEAR(madeAt.back(), 3.0, 0.02) << "full three seconds after the start";
  EXPECT_EQ(s.hangerHoldingNo, 6);
  EXPECT_NEAR(s.elapsed, 0, 0.02) << "the timer stands still while the stand is full";
  int items = 0;
  for (auto& o : scene().objects()) items += o->name() == "item" && !o->isPendingDestroy();
  EXPECT_EQ(items, 6) << "nothing is made that has no place";
}

TEST_F(Stations, TheIntervalIsReadFromTheStoreEveryFrame) {
  CollectorIncome& s = station(2, {0, 1, 0});
  run(4.9);
  EXPECT_EQ(onStand(s), 0);
  store.setFloat(keys::Checkout[1], 1);
  frame();
  EXPECT_EQ(onStand(s), 1) << "the 4.9 s already gathered pass the new 1 s interval";
}

TEST_F(Stations, AStationWithNoStoredIntervalMakesNothing) {
  store.setFloat(keys::Checkout[0], 0);
  CollectorIncome& s = station(1, {0, 1, 0});
  run(3);
  EXPECT_EQ(onStand(s), 0);
  EXPECT_EQ(s.hangerHoldingNo, 0);
}

struct SlotCase {
  int type, level, n;
  Vec3 at;
};

TEST_F(Stations, StackingPatterns) {
  const SlotCase cases[] = {
      {1, 1, 1, {0, 0, -0.5f}},
      {1, 1, 2, {0, 0, -1}},
      {1, 1, 3, {-0.5f, 0, -0.5f}},
      {1, 1, 6, {-1, 0, -1}},
      {2, 1, 1, {-0.75f, 0, 0}},
      {2, 1, 2, {-1.5f, 0, 0}},
      {2, 1, 3, {-0.75f, 0, 0.5f}},
      {2, 2, 6, {-1.5f, 0, 1}},
      {3, 1, 1, {0, 0.25f, 0}},
      {3, 1, 6, {0, 1.5f, 0}},
      {3, 1, 9, {0, 2.25f, 0}},
      {3, 2, 1, {0, 0, -0.5f}},
      {3, 2, 3, {-0.75f, 0, -0.5f}},
      {3, 2, 6, {-1.5f, 0, -1}},
      // Past the six slots the pattern goes on: a fourth column, a fourth row.
      {1, 1, 7, {-1.5f, 0, -0.5f}},
      {2, 1, 8, {-1.5f, 0, 1.5f}},
      {3, 2, 7, {-2.25f, 0, -0.5f}},
      // A type-3 station on a level without a pattern of its own stacks as on level 2.
      {3, 3, 4, {-0.75f, 0, -1}},
  };
  for (const auto& c : cases) {
    Vec3 at;
    ASSERT_TRUE(CollectorIncome::slotPosition(c.type, c.level, c.n, at));
    EXPECT_EQ(at, c.at) << "type " << c.type << " level " << c.level << " slot " << c.n;
  }
}

TEST_F(Stations, ItemsSitOnTheStandInTheirSlots) {
  store.setInt(keys::Level, 2);
  store.setFloat(keys::Checkout[2], 0.5f);
  CollectorIncome& s = station(3, {0, 1, 0}, 3);
  run(2);
  ASSERT_EQ(onStand(s), 3);
  Node& stand = s.itemStandTransform->node();
  EXPECT_EQ(stand.child(0)->localPosition(), (Vec3{0, 0, -0.5f}));
  EXPECT_EQ(stand.child(2)->localPosition(), (Vec3{-0.75f, 0, -0.5f}));
  EXPECT_EQ(stand.child(2)->localRotation(), Quat{});
}

TEST_F(Stations, TakenItemsComeOffTheTopAndTheNextOnesRefillTheSameSlots) {
  CollectorIncome& s = station(1, {0, 1, 0});
  run(3.2);
  ASSERT_EQ(s.hangerHoldingNo, 6);
  Node& stand = s.itemStandTransform->node();
  Handle<SceneObject> sixth = &stand.child(5)->object();
  Handle<SceneObject> fifth = &stand.child(4)->object();
  CarType& a = carrier(1, {0, 1, -20});
  CarType& b = carrier(2, {0, 1, -40});
  frame();
  passThrough(a, s);
  EXPECT_TRUE(sixth->node().isChildOf(a.node())) << "the last item stacked goes first";
  passThrough(b, s);
  EXPECT_TRUE(fifth->node().isChildOf(b.node()));
  EXPECT_EQ(s.hangerHoldingNo, 4);
  run(1.05);
  ASSERT_EQ(onStand(s), 6);
  EXPECT_EQ(stand.child(4)->localPosition(), (Vec3{-1, 0, -0.5f}));
  EXPECT_EQ(stand.child(5)->localPosition(), (Vec3{-1, 0, -1}));
}

struct ServeCase {
  const char* tag;
  int tier;
  bool loaded;
  bool served;
};

TEST_F(Stations, OnlyEmptyCarriersTaggedCarOneToThreeAreServed) {
  const ServeCase cases[] = {{"Car01", 1, false, true},  {"Car03", 3, false, true},  {"Car02", 2, true, false},
                             {"Car04", 4, false, false}, {"Car05", 5, false, false}, {"Untagged", 1, false, false}};
  CollectorIncome& s = station(1, {0, 1, 0});
  run(3.2);
  float z = -20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    CarType& car = carrier(c.tier, {0, 1, z -= 20}, c.tag);
    if (c.loaded) load(car);
    frame();
    int before = s.hangerHoldingNo;
    passThrough(car, s);
    EXPECT_EQ(before - s.hangerHoldingNo, c.served ? 1 : 0);
    EXPECT_EQ(car.holdPoint->node().childCount(), c.served || c.loaded ? 1 : 0);
    run(0.6);  // the stand refills before the next car
  }
}

// Two stations overlapping where the carrier enters both in one step: it
// takes one item, not one from each.
TEST_F(Stations, ACarrierTakesOneItemEvenFromTwoStationsAtOnce) {
  CollectorIncome& s1 = station(1, {0, 1, 0});
  CollectorIncome& s2 = station(1, {0, 1, 1});
  run(3.2);
  CarType& car = carrier(1, {0, 1, -20});
  frame();
  car.node().setPosition({0, 1, 0.5f});
  frames(2);
  EXPECT_EQ(car.holdPoint->node().childCount(), 1);
  EXPECT_EQ(s1.hangerHoldingNo + s2.hangerHoldingNo, 11);
}

TEST_F(Stations, TheItemJumpsOntoTheHoldPointAndStartsTheHoldAnimations) {
  CollectorIncome& s = station(1, {0, 1, 0});
  run(0.6);
  CarType& car = carrier(1, {0, 1, -20});
  SceneObject& first = car.object().node().child(0)->object();  // the hold point here
  frame();
  car.node().setPosition({0, 1, 0});
  frame();
  ASSERT_EQ(car.holdPoint->node().childCount(), 1);
  SceneObject& item = car.holdPoint->node().child(0)->object();
  EXPECT_FALSE(first.getComponent<Animator>()->getBool("isHoldStart"));
  run(0.2);
  // Half a unit per item held when it lands, the item itself counted by then.
  EXPECT_EQ(item.node().localPosition(), (Vec3{0, 0.5f, 0}));
  EXPECT_TRUE(first.getComponent<Animator>()->getBool("isHoldStart"));
  EXPECT_TRUE(item.getComponentInChildren<Animator>(true)->getBool("isTurn"));
  (void)s;
}

}  // namespace
}  // namespace haul::testing
