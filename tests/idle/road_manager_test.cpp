// The road managers on the real idle maps: first run, restoration timings,
// merges and the stored counts, the shop's charges and refusals, road
// layouts, labels and the speed-up.
#include <cmath>

#include "core/path_follower.h"
#include "core/player_controller.h"
#include "idle_fixture.h"
#include "platform/camera/virtual_camera.h"
#include "platform/object/scene.h"
#include "platform/ui/ui_components.h"
#include "stations/car_type.h"

namespace haul::testing {
namespace {

using Stage = PlayerController::StageLevel;

RoadPath* pathOf(SceneObject* car) {
  return car->getComponent<PathFollower>()->roadPath.get();
}
RoadPath* pathNamed(IdleMap& m, const std::string& id) {
  return m.g.get<RoadPath>(id);
}

TEST(IdleFirstRun, FreshStoreGivesOneTierOneCarAndTheFirstPricesAndStationKeys) {
  IdleMap m(kMap1);
  m.g.frame();
  // The first car under the cars' parent; the employee is the other tier-1 carrier.
  SceneObject* cars = m.g.find("carsParent");
  ASSERT_EQ(cars->node().childCount(), 1);
  ASSERT_EQ(m.carsOfTier(1), 2);
  EXPECT_EQ(pathOf(&cars->node().child(0)->object()), pathNamed(m, "path0"));
  EXPECT_EQ(m.key(keys::Car[0]), 1);
  EXPECT_EQ(m.key(keys::addCar), 20);
  EXPECT_EQ(m.key(keys::mergeCar), 30);
  EXPECT_EQ(m.key(keys::income), 25);
  EXPECT_EQ(m.key(keys::addRoad), 200);
  EXPECT_EQ(m.key(keys::FirstTime), 1);
  EXPECT_FLOAT_EQ(m.g.store().getFloat(keys::Checkout[0]), 0.5f);
  EXPECT_FLOAT_EQ(m.g.store().getFloat(keys::Checkout[1]), 5.0f);
  EXPECT_FLOAT_EQ(m.g.store().getFloat(keys::Checkout[2]), 5.0f);
  for (const char* k : {keys::CurrentLevelF, keys::CurrentLevelH, keys::CurrentLevelP}) EXPECT_EQ(m.key(k), 1) << k;
  for (const char* k : keys::CustomerCapacity) EXPECT_EQ(m.key(k), 1) << k;
  // The first car is not restored a second time.
  m.runFor(3);
  EXPECT_EQ(cars->node().childCount(), 1);
  EXPECT_EQ(m.carsOfTier(1), 2);
}

TEST(IdleFirstRun, SecondRoadManagerWritesItsOwnFirstPrices) {
  IdleMap m(kMap3);
  m.g.frame();
  EXPECT_EQ(m.carsOfTier(1), 1);
  EXPECT_EQ(m.key(keys::addCar), 5);
  EXPECT_EQ(m.key(keys::mergeCar), 10);
  EXPECT_EQ(m.key(keys::income), 25);
  EXPECT_FALSE(m.g.store().hasKey(keys::addRoad));
  EXPECT_FALSE(m.g.store().hasKey(keys::Checkout[0]));
}

// Times (s after the map loads) at which each car of a stored mix appears.
struct RestoreCase {
  int map;
  std::vector<std::pair<int, double>> expected;  // tier, time
};

TEST(IdleRestoration, StoredMixComesBackTierByTierOnItsTimers) {
  const RestoreCase cases[] = {
      // Tier 1 every 0.5 s from 0.2 s; tier 2 after its first 0.5-s wait and
      // a 0.5-s period; tier 3 (none stored) is skipped; tier 4 after 0.2 + 0.5.
      {kMap1, {{1, 0.7}, {1, 1.2}, {2, 2.2}, {4, 2.9}}},
      // Every tier on a 0.3-s period.
      {kMap3, {{1, 0.5}, {1, 0.8}, {2, 1.6}, {4, 2.1}}},
  };
  for (const auto& c : cases) {
    IdleMap m(c.map, {{"Car01", 2}, {"Car02", 1}, {"Car04", 1}, {"FirstTime", 1}});
    double t0 = m.g.engine->time();
    std::vector<std::pair<int, double>> seen;
    std::array<int, 5> before{};
    while (m.g.engine->time() - t0 < 5) {
      m.g.frame();
      auto now = m.cars();
      for (int t = 0; t < 5; ++t)
        for (int n = before[static_cast<size_t>(t)]; n < now[static_cast<size_t>(t)]; ++n)
          seen.push_back({t + 1, m.g.engine->time() - t0});
      before = now;
    }
    ASSERT_EQ(seen.size(), c.expected.size()) << "map " << c.map;
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].first, c.expected[i].first) << "map " << c.map << " car " << i;
      EXPECT_NEAR(seen[i].second, c.expected[i].second, 0.1) << "map " << c.map << " car " << i;
    }
    EXPECT_EQ(m.cars(), (std::array<int, 5>{2, 1, 0, 1, 0}));
  }
}

TEST(IdleRestoration, SecondManagerPutsEachTierOnItsOwnPathAndBoughtCarsOnTheCurrentOne) {
  IdleMap m(kMap3, {{"Car03", 1}, {"CurrentPath", 1}, {"FirstTime", 1}, {"Money", 100}, {"addCar", 5}});
  m.runFor(2);
  ASSERT_EQ(m.carsOfTier(3), 1);
  EXPECT_EQ(pathOf(m.g.scene().findWithTag("Car03")[0]), pathNamed(m, "path2"));
  m.g.press("addCarButton");
  m.runFor(1);
  ASSERT_EQ(m.carsOfTier(1), 1);
  EXPECT_EQ(pathOf(m.g.scene().findWithTag("Car01")[0]), pathNamed(m, "path1"));
}

TEST(IdleMerge, ThreeOfFiveTierOneCarsMergeAndTheOtherTwoSurviveAReload) {
  Store saved;
  {
    IdleMap m(kMap1, {{"Car01", 5}, {"FirstTime", 1}, {"Money", 1000}, {"mergeCar", 30}});
    m.runFor(4);
    ASSERT_EQ(m.carsOfTier(1), 5);
    int before = m.key(keys::Money);
    m.g.press("mergeButton");
    m.g.frame();
    EXPECT_EQ(m.cars(), (std::array<int, 5>{2, 1, 0, 0, 0}));
    EXPECT_EQ(m.key("Car01"), 2);
    EXPECT_EQ(m.key("Car02"), 1);
    EXPECT_EQ(m.key(keys::mergeCar), 80);
    // Charged the price before the raise.
    EXPECT_LE(m.key(keys::Money), before - 30 + 10);  // a gate may pay in those frames
    EXPECT_GE(m.key(keys::Money), before - 30);
    // The merged car wears the tier-2 body and no car tag on its parts: its
    // hold and probe points, then one body (replaced, not added).
    SceneObject* merged = m.g.scene().findWithTag("Car02")[0];
    m.g.frame();
    EXPECT_EQ(merged->node().childCount(), 3u);
    copyStore(m.g.store(), saved);
  }
  IdleMap again(kMap1);
  copyStore(saved, again.g.store());
  again.g.load(kMap1);
  again.runFor(4);
  EXPECT_EQ(again.cars(), (std::array<int, 5>{2, 1, 0, 0, 0}));
}

TEST(IdleMerge, SecondManagerMovesTheMergedCarToItsTiersPathAndRaisesTheStage) {
  IdleMap m(kMap3, {{"Car03", 3}, {"FirstTime", 1}, {"Money", 1000}, {"mergeCar", 10}});
  m.runFor(3);
  ASSERT_EQ(m.carsOfTier(3), 3);
  SceneObject* first = m.g.scene().findWithTag("Car03")[0];
  float travelled = first->getComponent<PathFollower>()->distanceTravelled();
  m.g.press("mergeButton");
  EXPECT_EQ(first->tag(), "Car04");
  EXPECT_EQ(pathOf(first), pathNamed(m, "path3"));
  EXPECT_NEAR(first->getComponent<PathFollower>()->distanceTravelled(), travelled, 2.0f);
  m.g.frame();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.g.find("roads" + std::to_string(i))->activeSelf(), i == 3) << i;
  for (const char* id : {"moneyGate07", "moneyGate08", "moneyGate09"}) EXPECT_TRUE(m.g.find(id)->activeSelf()) << id;
  EXPECT_FALSE(m.g.find("moneyGate10")->activeSelf());
  EXPECT_EQ(m.g.scene().findObjectOfType<PlayerController>()->stageLevel, Stage::Level04);
  EXPECT_FLOAT_EQ(m.g.get<VirtualCamera>("vcam1")->fieldOfView, 65);
  EXPECT_EQ(m.key("Car03"), 0);
  EXPECT_EQ(m.key("Car04"), 1);
  // The merged car carries a trail under its new body.
  EXPECT_NE(first->getComponent<PathFollower>()->Trail.get(), nullptr);
}

TEST(IdleShop, IncomeIsRefusedWithoutTheMoneyItChargesAndChargesTheRaisedPrice) {
  struct Case {
    int money;
    int income, incomeAfter, moneyAfter, upgrades;
  };
  // "income" 25 on Level01: a press charges the raised price, 75.
  for (Case c : {Case{40, 25, 25, 40, 0}, Case{100, 25, 75, 25, 1}}) {
    IdleMap m(kMap1, {{"FirstTime", 1}, {"Money", c.money}, {"income", c.income}});
    m.g.frame();
    m.g.frame();
    EXPECT_EQ(m.g.get<Button>("incomeButton")->interactable, c.money >= 75) << c.money;
    m.cm()->addIncome();
    m.g.frame();
    EXPECT_EQ(m.key(keys::income), c.incomeAfter) << c.money;
    EXPECT_EQ(m.key(keys::Money), c.moneyAfter) << c.money;
    EXPECT_EQ(m.key(keys::CurrentIncome), c.upgrades) << c.money;
  }
}

TEST(IdleShop, TwoAddCarPressesAtFiveCarsBothSucceedAndTheCapThenHolds) {
  IdleMap m(kMap1, {{"Car01", 5}, {"FirstTime", 1}, {"Money", 1000}, {"addCar", 20}});
  m.runFor(4);
  ASSERT_EQ(m.carsOfTier(1), 5);
  int before = m.key(keys::Money);
  m.g.press("addCarButton");
  m.g.press("addCarButton");
  EXPECT_GE(m.key(keys::Money), before - 20 - 40);  // gates may pay meanwhile
  EXPECT_LE(m.key(keys::Money), before - 20 - 40 + 10);
  m.runFor(4);
  EXPECT_EQ(m.carsOfTier(1), 7);
  EXPECT_EQ(m.key("Car01"), 7);
  EXPECT_FALSE(m.g.get<Button>("addCarButton")->interactable);
  EXPECT_TRUE(m.g.find("addMax")->activeSelf());
}

// Tier-5 cars count against the cap like tier-4 ones: a road whose cars are
// all of tier 5 fills up, and the add-car button refuses there.
TEST(IdleShop, CarCapCountsTiersFourAndFiveTwice) {
  IdleMap four(kMap3, {{"Car04", 4}, {"FirstTime", 1}});
  four.runFor(4);
  EXPECT_EQ(four.manager()->CarCount, 8);
  IdleMap five(kMap3, {{"Car05", 3}, {"FirstTime", 1}});
  five.runFor(4);
  EXPECT_EQ(five.manager()->CarCount, 6);
  // Stage 5's cap is 18: nine tier-5 cars fill it, eight leave room.
  for (auto [stored, accepts] : {std::pair{8, true}, std::pair{9, false}}) {
    IdleMap full(kMap3, {{"Car05", stored}, {"FirstTime", 1}, {"Money", 100000}, {"addCar", 20}});
    full.runFor(5);
    ASSERT_EQ(full.carsOfTier(5), stored);
    EXPECT_EQ(full.g.get<Button>("addCarButton")->interactable, accepts) << stored << " tier-5 cars";
    EXPECT_EQ(full.g.find("addMax")->activeSelf(), !accepts) << stored << " tier-5 cars";
  }
}

TEST(IdleShop, AddRoadMovesEveryCarToTheNextLayoutKeepingItsDistance) {
  IdleMap m(kMap1, {{"Car01", 2}, {"FirstTime", 1}, {"Money", 5000}, {"addRoad", 200}});
  m.runFor(3);
  int before = m.key(keys::Money);
  m.g.press("addRoadButton");
  EXPECT_EQ(m.key(keys::CurrentPath), 1);
  EXPECT_EQ(m.key(keys::addRoad), 1000);
  EXPECT_TRUE(m.g.find("roads1")->activeSelf());
  for (SceneObject* car : m.g.scene().findWithTag("Car01")) EXPECT_EQ(pathOf(car), pathNamed(m, "path1"));
  m.g.press("addRoadButton");
  EXPECT_EQ(m.key(keys::CurrentPath), 2);
  EXPECT_EQ(m.key(keys::nextMap), 10000);
  EXPECT_FALSE(m.g.find("addRoadButton")->activeSelf());
  EXPECT_TRUE(m.g.find("nextMapButton")->activeSelf());
  EXPECT_GE(m.key(keys::Money), before - 200 - 1000);
  EXPECT_LE(m.key(keys::Money), before - 200 - 1000 + 10);
}

TEST(IdleShop, NextMapChargesOnceAndMovesOnOneMapEvenWhenPressedTwice) {
  IdleMap m(kMap1, {{"FirstTime", 1}, {"Money", 25000}, {"nextMap", 10000}, {"CurrentPath", 2}, {"Car02", 3}});
  m.runFor(3);
  ASSERT_TRUE(m.g.get<Button>("nextMapButton")->interactable);
  int before = m.key(keys::Money);
  m.g.press("nextMapButton");
  m.g.press("nextMapButton");
  EXPECT_LE(m.key(keys::Money), before - 10000 + 200);
  EXPECT_GE(m.key(keys::Money), before - 10000);
  EXPECT_EQ(m.key("Car01"), 1);
  EXPECT_EQ(m.key("Car02"), 0);
  EXPECT_EQ(m.key(keys::addCar), 10);
  EXPECT_EQ(m.key(keys::addRoad), 300);
  m.runFor(4);
  EXPECT_EQ(m.key(keys::Level), 2);
  EXPECT_EQ(m.g.engine->scenes().activeIndex(), kMap2);
}

TEST(IdleShop, NextMapOnTheLastMapOnlyShowsTheComingSoonPanel) {
  IdleMap m(kMap1, {{"FirstTime", 1}, {"Level", 3}, {"Money", 50000}, {"nextMap", 30000}, {"CurrentPath", 2}});
  m.runFor(1);
  m.cm()->nextMap();
  EXPECT_TRUE(m.g.find("comingSoon")->activeSelf());
  m.runFor(3.1);
  EXPECT_FALSE(m.g.find("comingSoon")->activeSelf());
  EXPECT_EQ(m.key(keys::Money) >= 50000, true);
  EXPECT_EQ(m.key(keys::Level), 3);
}

TEST(IdleLabels, PricesIncomeAndLapLabelsReadAsThePlayerSeesThem) {
  struct Case {
    int nextMap;
    const char* shown;
  };
  for (Case c : {Case{2500, "2.5K"}, Case{10000, "10K"}, Case{20000, "20K"}, Case{12345, "12.3K"}}) {
    IdleMap m(kMap1, {{"FirstTime", 1}, {"CurrentPath", 2}, {"nextMap", c.nextMap}});
    m.g.frame();
    m.g.frame();
    EXPECT_EQ(m.g.get<Text>("nextMapPrice")->text, c.shown);
  }
  {
    // One engine at a time: the managers are per-process singletons.
    IdleMap m(kMap1, {{"FirstTime", 1}});
    m.runFor(2);
    EXPECT_EQ(m.g.get<Text>("incomeText")->text, " 0 / sec");
  }
  // Two active gates (the first, and the tier-2 stage gate), three tier-1
  // cars and a tier-2 car: 2 x (3 + 5) per lap.
  IdleMap m3(kMap3, {{"FirstTime", 1}, {"Car01", 3}, {"Car02", 1}, {"addCar", 45}});
  m3.runFor(3);
  EXPECT_EQ(m3.g.get<Text>("incomeText")->text, "$ 16 / lap");
  EXPECT_EQ(m3.g.get<Text>("addCarPrice")->text, "$45");
}

// The income label shows what the last window earned: purchases in the
// window and a snapshot left by an earlier scene never make it negative.
TEST(IdleLabels, TheIncomeWindowShowsWhatTheRoadEarnedWhateverTheShopSpent) {
  IdleMap m(kMap1, {{"FirstTime", 1}, {"Car01", 2}, {"Money", 1000}, {"moneyM1", 5000}, {"addCar", 20}});
  double t0 = m.g.engine->time();
  int spent = 0, before = 0;
  for (double at : {2.0, 4.0, 6.0}) {
    m.g.runUntil(t0 + at);
    int price = m.key(keys::addCar);
    m.g.press("addCarButton");
    ASSERT_EQ(m.key(keys::addCar), price + 20) << "the purchase at " << at << " s went through";
    spent += price;
  }
  while (m.cm()->LapProfit == 0 && m.g.engine->time() < t0 + 10.5) {
    before = m.key(keys::Money);
    m.g.frame();
  }
  int after = m.key(keys::Money);
  m.g.frame();  // the label shows the window from the next frame on
  int shown = std::stoi(m.g.get<Text>("incomeText")->text);
  EXPECT_GT(shown, 0) << "the cars passed gates in the window";
  EXPECT_GE(shown, before - 1000 + spent);
  EXPECT_LE(shown, after - 1000 + spent);
  EXPECT_LT(after, 1000) << "the shop spent more than the road earned: the balance fell";
}

TEST(IdleSpeed, ATapSpeedsTheCarsUpButATapOnTheShopDoesNot) {
  IdleMap m(kMap1, {{"FirstTime", 1}, {"Car01", 1}});
  m.runFor(1.5);
  SceneObject* car = m.g.scene().findWithTag("Car01")[0];
  auto* f = car->getComponent<PathFollower>();
  EXPECT_FLOAT_EQ(f->speed(), 3);
  EXPECT_TRUE(m.g.find("clickHand")->activeSelf());
  m.g.press("mergeButton");
  m.g.frame();
  EXPECT_FLOAT_EQ(f->speed(), 3);
  m.g.tap(540, 1000);
  EXPECT_FLOAT_EQ(f->speed(), 5);
  EXPECT_EQ(m.key(keys::ClickHand), 1);
  m.g.frame();
  EXPECT_FALSE(m.g.find("clickHand")->activeSelf());
  m.runFor(0.6);
  EXPECT_FLOAT_EQ(f->speed(), 3);
}

// The second manager leaves a car alone while its "isCarTouch" is set; the
// flag is read as it stands each frame, and a car whose CarType is gone is
// driven like any other.
TEST(IdleSpeed, ACarBusyAsACarrierKeepsItsSpeedOnlyWhileItsFlagIsSet) {
  IdleMap m(kMap3, {{"FirstTime", 1}, {"Car01", 1}});
  m.runFor(1.5);
  auto cars = m.g.scene().findWithTag("Car01");
  ASSERT_FALSE(cars.empty());
  SceneObject* car = cars[0];
  auto* f = car->getComponent<PathFollower>();
  auto* carrier = car->getComponent<CarType>();
  ASSERT_TRUE(f && carrier);
  EXPECT_FLOAT_EQ(f->speed(), 15);
  struct Step {
    bool busy;
    float expected;
  };
  for (Step s : {Step{true, 7}, Step{false, 15}, Step{true, 7}, Step{true, 7}, Step{false, 15}}) {
    carrier->isCarTouch = s.busy;
    f->setSpeed(7);
    m.g.frame();
    EXPECT_FLOAT_EQ(f->speed(), s.expected) << "busy " << s.busy;
  }
  carrier->isCarTouch = true;
  f->setSpeed(7);
  m.g.scene().destroy(*carrier);
  m.g.frame();
  m.g.frame();
  EXPECT_FLOAT_EQ(f->speed(), 15) << "a car without a CarType is never busy";
}

}  // namespace
}  // namespace haul::testing
