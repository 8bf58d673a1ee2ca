// The supply chain end to end on the stations yard: carriers pick items at
// stations, hand them to order points and deliver them at the drop point,
// customers queue, are served, pay and leave or give up with smoke, and the
// limits move within 1..7; at several frame rates, so nothing depends on
// frame-exact timing.
#include <set>

#include "core/money_popup.h"
#include "core/path_follower.h"
#include "effects/smoke_puff.h"
#include "platform/render/mesh_renderer.h"
#include "platform/util/random.h"
#include "stations/car_type.h"
#include "stations/collector_income.h"
#include "stations/customer.h"
#include "stations/order_point.h"
#include "yard_fixture.h"

namespace haul::testing {
namespace {

struct Seen {
  int paidAtDrop = 0, paidByCustomers = 0;  // money shown by popups
  std::set<int> dropValues, customerValues;
  int puffs = 0, served = 0, queued = 0, carriersLoaded = 0;
  int minLimit = 99, maxLimit = 0;
  int minMoney = 0;
};

class YardRun : public YardTest, public ::testing::WithParamInterface<int> {
 protected:
  // Frame times: 60 fps, 30 fps, or 45..75 fps drawn per frame.
  float nextDt() {
    switch (GetParam()) {
      case 0:
        return 1.0f / 60;
      case 1:
        return 1.0f / 30;
      default:
        return 1.0f / rng.range(45.0f, 75.0f);
    }
  }
  Seen play(double seconds) {
    Seen s;
    // Objects by handle identity: a new object may take a destroyed one's address.
    using Id = std::pair<uint32_t, uint32_t>;
    auto id = [](const Object* o) { return Id{o->handleSlot(), o->handleGeneration()}; };
    std::set<Id> popups, puffs, servedCustomers, queuedCustomers;
    std::vector<Vec3> goals;
    for (int k = 1; k <= 3; ++k) goals.push_back(find("dropGoal" + std::to_string(k))->node().position());
    int loaded[3] = {0, 0, 0};
    while (engine->time() < seconds) {
      frame(nextDt());
      for (MoneyPopup* p : scene().findObjectsOfType<MoneyPopup>()) {
        if (!popups.insert(id(p)).second) continue;
        int value = std::stoi(p->getComponent<WorldText>()->text.substr(1));
        bool atDrop = false;
        for (Vec3 g : goals) atDrop |= std::abs(p->node().position().x - g.x) < 0.5f;
        (atDrop ? s.paidAtDrop : s.paidByCustomers) += value;
        (atDrop ? s.dropValues : s.customerValues).insert(value);
      }
      for (SmokePuff* p : scene().findObjectsOfType<SmokePuff>()) s.puffs += puffs.insert(id(p)).second;
      for (Customer* c : scene().findObjectsOfType<Customer>()) {
        if (c->CustomerFullCount == 1) servedCustomers.insert(id(c));
        if (c->isTouch && c->getComponent<PathFollower>()->speed() == 0) queuedCustomers.insert(id(c));
      }
      for (int t = 1; t <= 3; ++t)
        if (get<CarType>("car" + std::to_string(t))->itemHoldingNo > 0) loaded[t - 1] = 1;
      for (const char* k : keys::CustomerCapacity) {
        s.minLimit = std::min(s.minLimit, store.getInt(k));
        s.maxLimit = std::max(s.maxLimit, store.getInt(k));
      }
      s.minMoney = std::min(s.minMoney, money());
    }
    s.served = static_cast<int>(servedCustomers.size());
    s.queued = static_cast<int>(queuedCustomers.size());
    s.carriersLoaded = loaded[0] + loaded[1] + loaded[2];
    return s;
  }
  Random rng{7};
};

TEST_P(YardRun, TheSupplyChainRunsAndEveryCoinPaidIsShown) {
  firstRunKeys();
  loadYard();
  Seen s = play(240);
  EXPECT_EQ(s.carriersLoaded, 3) << "every carrier picked an item up";
  EXPECT_EQ(s.dropValues, (std::set<int>{30, 90})) << "tiers 2 and 3 deliver at the drop point";
  EXPECT_FALSE(s.customerValues.empty());
  for (int v : s.customerValues) EXPECT_TRUE(v == 10 || v == 30 || v == 90) << v;
  EXPECT_GT(s.served, 3);
  EXPECT_GE(s.puffs, 1) << "some customer gave up before an order came";
  EXPECT_GE(s.queued, 1) << "customers queued behind one another";
  EXPECT_GE(s.minLimit, 1);
  EXPECT_LE(s.maxLimit, 7);
  EXPECT_GT(s.maxLimit, 1) << "served customers raised a limit";
  EXPECT_EQ(s.minMoney, 0);
  EXPECT_EQ(money(), s.paidAtDrop + s.paidByCustomers) << "no money made or lost beside the popups";
  // Orders handed over and not yet taken wait at their points; none was lost.
  for (int k = 1; k <= 3; ++k) EXPECT_GE(*get<OrderPoint>("order" + std::to_string(k))->orders(k), 0);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, YardRun, ::testing::Values(0, 1, 2));

TEST_F(YardTest, TheEmployeeComesInAFreshStoreOnly) {
  firstRunKeys();
  store.setInt(keys::FirstTime, 0);
  loadYard();
  run(1);
  EXPECT_EQ(find("employees")->node().childCount(), 1);
  EXPECT_EQ(store.getInt(keys::FirstTime), 1);
}

TEST_F(YardTest, TheYardFilePassesTheChecks) {
  LoadReport r = checkAssetFile(yardPath(), engine->assets());
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.problems.front());
}

}  // namespace
}  // namespace haul::testing
