// Carriers: handing items over at order points, delivering at drop points
// (pay, popup, its removal), the probe that makes them crawl, and the faults
// mended: one item counted as two orders, a delivery lost with its carrier.
#include "chain_fixture.h"

namespace haul::testing {
namespace {

using Carriers = ChainScene;

struct HandOverCase {
  int tier, pointType;
  bool counted;
};

TEST_F(Carriers, HandOverCountsAnOrderOnlyAtAPointOfTheCarriersTier) {
  const HandOverCase cases[] = {{1, 1, true}, {2, 2, true}, {3, 3, true}, {2, 1, false}, {1, 3, false}, {4, 1, false}};
  float z = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("tier " + std::to_string(c.tier) + " at type " + std::to_string(c.pointType));
    z += 20;
    OrderPoint& p = orderPoint(c.pointType, {0, 1, z});
    CarType& car = carrier(c.tier, {0, 1, z - 10});
    Handle<SceneObject> item = &load(car, 1);
    frame();  // EmployeeFull follows the hold point a frame later
    ASSERT_TRUE(car.EmployeeFull);
    car.node().setPosition({0, 1, z});
    frames(2);
    int total = p.order1 + p.order2 + p.order3;
    EXPECT_EQ(total, c.counted ? 1 : 0);
    if (c.counted) {
      EXPECT_EQ(*p.orders(c.pointType), 1);
    }
    EXPECT_EQ(static_cast<bool>(item), !c.counted) << "a matching point takes the item, another leaves it";
    EXPECT_EQ(money(), 0) << "handing over pays nothing";
  }
}

TEST_F(Carriers, AnEmptyCarrierCountsNoOrder) {
  OrderPoint& p = orderPoint(1, {0, 1, 20});
  CarType& car = carrier(1, {0, 1, 0});
  frame();
  car.node().setPosition({0, 1, 20});
  frames(3);
  EXPECT_EQ(p.order1, 0);
}

// Two order points the carrier enters in one physics step: its one item is
// destroyed at the end of the frame, and must count once.
TEST_F(Carriers, OneItemNeverCountsAsTwoOrders) {
  OrderPoint& a = orderPoint(1, {0, 1, 20});
  OrderPoint& b = orderPoint(1, {0, 1, 20.5f});
  CarType& car = carrier(1, {0, 1, 0});
  load(car);
  frame();
  car.node().setPosition({0, 1, 20.2f});
  frames(2);
  EXPECT_EQ(a.order1 + b.order1, 1);
}

struct DropCase {
  int tier, pay;
};

TEST_F(Carriers, ADropPointPaysTheTierOnceTheJumpLandsAndThePopupGoesASecondLater) {
  for (DropCase c : {DropCase{1, 10}, DropCase{2, 30}, DropCase{3, 90}}) {
    SCOPED_TRACE("tier " + std::to_string(c.tier));
    float x = 20.0f * static_cast<float>(c.tier);
    SceneObject& drop = dropPoint({x, 1, 0});
    CarType& car = carrier(c.tier, {x, 1, -10});
    Handle<SceneObject> item = &load(car, c.tier);
    frame();
    int before = money();
    car.node().setPosition({x, 1, 0});
    frame();  // the physics step reports the drop point; the jump starts
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->node().isChildOf(drop.node())) << "the item leaves the carrier at once";
    double started = engine->time();
    while (money() == before && engine->time() < started + 2) frame();
    EXPECT_NEAR(engine->time() - started, 0.5, 0.04) << "paid when the 0.5 s jump lands";
    EXPECT_EQ(money() - before, c.pay);
    frame();
    EXPECT_FALSE(item);
    auto popups = scene().findObjectsOfType<MoneyPopup>();
    ASSERT_EQ(popups.size(), 1u);
    Vec3 at = popups[0]->node().position();
    Vec3 goal = gm->GoalPoints[static_cast<size_t>(c.tier - 1)]->node().position();
    EXPECT_NEAR(at.x, goal.x, 1e-3);
    EXPECT_NEAR(at.z, goal.z + 2, 1e-3) << "two units beyond the goal point";
    Handle<SceneObject> popup = &popups[0]->object();
    run(0.9);
    EXPECT_TRUE(popup);
    run(0.2);
    EXPECT_FALSE(popup) << "removed a second after it appeared";
    run(1);
    EXPECT_EQ(money() - before, c.pay) << "paid once";
  }
}

TEST_F(Carriers, DropPointsIgnoreEmptyCarriersAndTiersFourAndFive) {
  dropPoint({0, 1, 0});
  CarType& empty = carrier(1, {0, 1, -10});
  CarType& big = carrier(4, {0, 1, -30});
  Handle<SceneObject> item = &load(big);
  frame();
  empty.node().setPosition({0, 1, 0});
  big.node().setPosition({0, 1, 0.5f});
  run(1.5);
  EXPECT_EQ(money(), 0);
  EXPECT_TRUE(item);
  EXPECT_TRUE(item->node().isChildOf(big.node()));
}

// A carrier merged away while its item is in the air: the item still lands
// and is paid for, and its popup removes itself although its carrier is gone.
TEST_F(Carriers, ADeliveryInTheAirIsPaidWhenItsCarrierIsMergedAway) {
  dropPoint({0, 1, 0});
  CarType& car = carrier(2, {0, 1, -10});
  load(car, 2);
  frame();
  car.node().setPosition({0, 1, 0});
  frame();
  scene().destroy(car.object());
  run(0.6);
  EXPECT_EQ(money(), 30);
  ASSERT_EQ(countOf<MoneyPopup>(), 1);
  run(1.2);
  EXPECT_EQ(countOf<MoneyPopup>(), 0);
}

TEST_F(Carriers, ACarrierCrawlsWhileAnotherIsInsideItsProbe) {
  CarType& rear = carrier(1, {0, 1, 0});
  CarType& front = carrier(2, {0, 1, 40});
  PathFollower* f = rear.getComponent<PathFollower>();
  frames(2);
  EXPECT_FALSE(rear.isTouch);
  EXPECT_FLOAT_EQ(f->speed(), 3);
  front.node().setPosition({0, 1, 3.4f});  // its box reaches back into the probe 2 ahead
  frames(2);
  EXPECT_TRUE(rear.isTouch);
  EXPECT_FALSE(front.isTouch) << "the front car's probe sees nothing";
  EXPECT_FLOAT_EQ(f->speed(), CarType::kCrawlSpeed);
  front.node().setPosition({0, 1, 40});
  frames(2);
  EXPECT_FALSE(rear.isTouch);
}

TEST_F(Carriers, ACarLeavingTheTriggerClearsIsCarTouch) {
  CarType& a = carrier(1, {0, 1, 0});
  CarType& b = carrier(2, {0, 1, 30});
  a.getComponent<BoxShape>()->isTrigger = true;
  a.isCarTouch = true;
  frame();
  b.node().setPosition({0, 1, 0.5f});
  frames(2);
  EXPECT_TRUE(a.isCarTouch) << "entering does not set it";
  b.node().setPosition({0, 1, 30});
  frames(2);
  EXPECT_FALSE(a.isCarTouch);
}

}  // namespace
}  // namespace haul::testing
