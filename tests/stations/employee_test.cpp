// The employee on the idle maps: a fresh store's first scene gets both the
// road manager's first run and the employee, whichever first frame runs
// first; the employee drives the car road and carries items from the
// stations to an order point or the drop point like a tier-1 car.
#include "idle/idle_fixture.h"
#include "platform/object/scene.h"
#include "stations/car_type.h"
#include "stations/employee_manager.h"

namespace haul::testing {
namespace {

SceneObject* employeeOf(IdleMap& m) {
  SceneObject* manager = m.g.find("employeeManager");
  if (!manager || manager->node().childCount() != 1) return nullptr;
  return &manager->node().child(0)->object();
}

TEST(Employee, AFreshStoreGetsTheFirstCarTheShopPricesAndTheEmployee) {
  for (int map : {kMap1, kMap2}) {
    SCOPED_TRACE("map " + std::to_string(map));
    IdleMap m(map);
    m.g.frame();
    EXPECT_EQ(m.key(keys::addCar), 20) << "the road manager's first run";
    EXPECT_FLOAT_EQ(m.g.store().getFloat(keys::Checkout[0]), 0.5f);
    SceneObject* e = employeeOf(m);
    ASSERT_NE(e, nullptr) << "the employee manager's first run";
    EXPECT_EQ(m.key(keys::FirstTime), 1);
    // A carrier of tier 1 on the car road, not stored as a bought car.
    EXPECT_EQ(e->tag(), carTag(1));
    EXPECT_EQ(m.carsOfTier(1), 2);
    EXPECT_EQ(m.key(keys::Car[0]), 1);
  }
}

TEST(Employee, ComesOnlyWithTheFirstSceneOfAFreshStore) {
  IdleMap m(kMap1, {{"FirstTime", 1}, {"Car01", 1}});
  m.runFor(2);
  EXPECT_EQ(m.g.find("employeeManager")->node().childCount(), 0);
}

TEST(Employee, PicksItemsAtTheStationsAndHandsThemOn) {
  IdleMap m(kMap1);
  m.g.frame();
  SceneObject* e = employeeOf(m);
  ASSERT_NE(e, nullptr);
  Handle<CarType> carrier(e->getComponent<CarType>());
  ASSERT_TRUE(carrier);
  int picked = 0, passedOn = 0;
  bool holding = false;
  // Two laps of the first layout (about 51 m at 3 m/s).
  double until = m.g.engine->time() + 40;
  while (m.g.engine->time() < until && carrier) {
    m.g.frame();
    bool now = carrier->itemHoldingNo > 0;
    if (now && !holding) ++picked;
    if (!now && holding) ++passedOn;
    holding = now;
  }
  ASSERT_TRUE(carrier) << "the employee stays on the road";
  EXPECT_GE(picked, 2) << "an item at a station on each lap";
  EXPECT_GE(passedOn, 1) << "handed to the tier-1 order point or delivered at the drop point";
}

}  // namespace
}  // namespace haul::testing
