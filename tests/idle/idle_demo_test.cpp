// Each idle map's demo played headless from the launch screen for a player
// whose store holds only "Level", with every event shifted by up to 0.2 s:
// it reaches its end with the keys the shop arithmetic gives, money is
// never negative after a frame, and a reload during play restores the cars
// that were on the road. On map 1 the stations work during the demo: a
// carrier picks an item and an order point's customer pays for one.
#include <map>
#include <random>

#include "app/input_script.h"
#include "idle_fixture.h"
#include "platform/object/scene.h"
#include "platform/scene/scene_manager.h"
#include "stations/car_type.h"
#include "stations/order_point.h"

namespace haul::testing {
namespace {

class IdleDemo : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    std::string problem;
    std::string file = assetsDir() + "/demos/idle_map" + std::to_string(GetParam()) + ".txt";
    ASSERT_TRUE(readInputScript(file, script, problem)) << problem;
  }
  void start(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> shift(-0.2, 0.2);
    for (auto& e : script) e.time += shift(rng);
    std::stable_sort(script.begin(), script.end(), [](auto& a, auto& b) { return a.time < b.time; });
    feeder = InputScriptPlayer(script);
    g.store().setInt(keys::Level, GetParam());
    g.load(0);
  }
  void step() {
    std::string problem;
    ASSERT_TRUE(feeder.feed(*g.engine, problem)) << problem;
    g.frame();
    ASSERT_GE(g.store().getInt(keys::Money), 0) << "at " << g.engine->time();
    if (GetParam() == 1 && scene() == 1) watchStations();
  }
  // A road car (tagged with its tier) holding an item picked at a station,
  // and an order point whose count of handed-over items drops: a customer
  // left with the item and paid for it.
  void watchStations() {
    if (carrierPicked && customerPaid) return;
    for (CarType* c : g.scene().findObjectsOfType<CarType>())
      if (c->itemHoldingNo > 0 && c->carType >= 1 && c->carType <= 3 && c->object().compareTag(carTag(c->carType)))
        carrierPicked = true;
    for (OrderPoint* p : g.scene().findObjectsOfType<OrderPoint>()) {
      int n = *p->orders(p->orderPointType);
      auto it = handedOver.find(p);
      if (it != handedOver.end() && n < it->second) customerPaid = true;
      handedOver[p] = n;
    }
  }
  int scene() { return g.engine->scenes().activeIndex(); }
  std::array<int, 5> cars() {
    std::array<int, 5> k{};
    for (int t = 1; t <= 5; ++t) k[static_cast<size_t>(t - 1)] = g.scene().countWithTag(carTag(t));
    return k;
  }
  RoadManager* manager() {
    if (auto* m = g.scene().findObjectOfType<CarManager>()) return m;
    return g.scene().findObjectOfType<CarManager2>();
  }
  // Reloads the map with the input paused: the restored cars must be the
  // ones on the road before (with bought cars still queued).
  void reloadAndCompare() {
    RoadManager* m = manager();
    std::array<int, 5> before = cars();
    before[0] += m->AddCarCount;
    for (int t = 1; t <= 5; ++t) ASSERT_EQ(before[static_cast<size_t>(t - 1)], g.store().getInt(carKey(t))) << t;
    double pausedAt = g.engine->time();
    handedOver.clear();
    g.load(scene());
    g.runUntil(pausedAt + 12);
    EXPECT_EQ(cars(), before) << "reload at " << pausedAt;
    // Resume the script where it stood, later by the pause.
    std::vector<InputEvent> rest;
    for (auto e : script)
      if (e.time > pausedAt) e.time += g.engine->time() - pausedAt, rest.push_back(e);
    script = rest;
    feeder = InputScriptPlayer(script);
  }

  GameFixture g{"idle"};
  std::vector<InputEvent> script;
  InputScriptPlayer feeder;
  bool carrierPicked = false, customerPaid = false;
  std::map<const OrderPoint*, int> handedOver;
};

TEST_P(IdleDemo, ReachesItsEndWithTheShopArithmeticAndReloadsRestoreTheRoad) {
  const int map = GetParam();
  start(7u + static_cast<unsigned>(map));
  while (scene() != map && g.engine->time() < 10) step();
  ASSERT_EQ(scene(), map);
  std::vector<double> reloads = {240, 600};
  bool comingSoon = false;
  const double limit = map == 3 ? 1200 : 2700;
  while (g.engine->time() < limit) {
    if (!reloads.empty() && g.engine->time() >= reloads.front() && scene() == map) {
      // Only once restoration is over and no merge is half done.
      if (!manager()->isCar01 && !manager()->isCar02 && !manager()->isCar03 && !manager()->isCar04 &&
          !manager()->isCar05) {
        reloadAndCompare();
        reloads.erase(reloads.begin());
      }
    }
    int storeLevel = g.store().getInt(keys::Level);
    step();
    if (map < 3 && scene() == map + 1) break;
    if (map == 3) {
      SceneObject* panel = g.scene().findByFileId("comingSoon");
      if (panel && panel->activeSelf()) {
        comingSoon = true;
        break;
      }
    }
    ASSERT_EQ(storeLevel == map || storeLevel == map + 1, true);
  }
  if (map < 3) {
    ASSERT_EQ(scene(), map + 1) << "the demo did not reach the next map by " << limit << " s";
    // Next map reset the map's keys before the new map's first frame.
    EXPECT_EQ(g.store().getInt(keys::Level), map + 1);
    EXPECT_EQ(g.store().getInt(keys::Car[0]), 1);
    for (int t = 2; t <= 5; ++t) EXPECT_EQ(g.store().getInt(carKey(t)), 0) << t;
    EXPECT_EQ(g.store().getInt(keys::mergeCar), 50);
    EXPECT_EQ(g.store().getInt(keys::income), 50);
    EXPECT_EQ(g.store().getInt(keys::addCar), 10);
    EXPECT_EQ(g.store().getInt(keys::addRoad), 300);
    EXPECT_EQ(g.store().getInt(keys::CurrentIncome), 0);
    EXPECT_EQ(g.store().getInt(keys::CurrentPath), 0);
    // The new map restores its one car.
    g.runUntil(g.engine->time() + 2);
    EXPECT_EQ(cars(), (std::array<int, 5>{1, 0, 0, 0, 0}));
  } else {
    ASSERT_TRUE(comingSoon) << "the demo did not reach the coming-soon panel by " << limit << " s";
    EXPECT_EQ(g.store().getInt(keys::nextMap), 500000);
    EXPECT_GE(g.store().getInt(keys::Car[4]), 1);
    EXPECT_EQ(g.store().getInt(keys::Level), 3);
  }
  EXPECT_TRUE(reloads.empty());
  if (map == 1) {
    EXPECT_TRUE(carrierPicked) << "no road car picked an item at a station";
    EXPECT_TRUE(customerPaid) << "no order point's customer paid for an item";
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, IdleDemo, ::testing::Values(1, 2, 3),
                         [](const auto& param) { return "Map" + std::to_string(param.param); });

}  // namespace
}  // namespace haul::testing
