// Customers and their managers: waiting, giving up with smoke, being served
// and paying, the limits between 1 and 7, queueing, the road's end, spawning
// up to the limit, the first-run employee; and popups and smoke that never
// stay behind.
#include "chain_fixture.h"
#include "platform/path/road_path.h"
#include "stations/customer_manager.h"
#include "stations/employee_manager.h"

namespace haul::testing {
namespace {

// Fixture for driving single customers by hand: a test builds one with customer(), jumps it in or
// out of an order point and reads its speed, animation, counters and the stored limits. Road paths
// are left unset here, so a customer changes place only when the test moves it.
class Customers : public ChainScene {
 protected:
  static constexpr Vec3 kAway{30, 1, -30};

  // A customer of `type` parked away from everything: kinematic box 0.7 wide
  // on the customer layer, hold point, probe 0.95 ahead.
  Customer& customer(int type, Vec3 at = kAway) {
    // Types run from 1, while the tag and capacity arrays start at 0, hence the type - 1 here and
    // in limit() and setLimit(). A type of 0 would wrap to a huge index through the size_t cast.
    SceneObject& o = scene().createObject("customer");
    o.setTag(tags::Customer[static_cast<size_t>(type - 1)]);
    o.setLayer(kCustomerLayer);
    o.node().setPosition(at);
    o.addComponent<PathFollower>().setSpeed(3);
    o.addComponent<Animator>();
    o.addComponent<ColorLerp>();
    o.addComponent<PhysicsBody>().setKinematic(true);
    o.getComponent<PhysicsBody>()->setUseGravity(false);
    o.addComponent<BoxShape>().size = {0.7f, 1.8f, 0.7f};
    SceneObject& hold = scene().createObject("hold");
    hold.node().setParent(&o.node(), false);
    SceneObject& probe = scene().createObject("probe");
    probe.node().setParent(&o.node(), false);
    probe.node().setLocalPosition({0, 0, 0.95f});
    Customer& c = o.addComponent<Customer>();
    c.holdPoint = &hold;
    c.pointCheck = &probe;
    // This is a layer mask, not a layer number: the bit at position kCustomerLayer is set, the
    // same form the sphere query in the queue probe test takes.
    c.whatIsCustomer = 1 << kCustomerLayer;
    c.CustomerRequest = type;
    // The order matters, as the entry is matched to the customer's type: 10 for type 1, 30 for
    // type 2 and 90 for type 3, the same sums ServeCase expects to be paid.
    for (int v : {10, 30, 90}) c.MoneyValue.push_back(prefab("money_popup_" + std::to_string(v)));
    return c;
  }
  // Both readers look the component up on each call, so they report on the one the customer has
  // now, even after a test has replaced it.
  float speed(Customer& c) { return c.getComponent<PathFollower>()->speed(); }
  bool walking(Customer& c) { return c.getComponent<Animator>()->getBool("isWalk"); }
  int limit(int type) { return store.getInt(keys::CustomerCapacity[static_cast<size_t>(type - 1)]); }
  void setLimit(int type, int v) { store.setInt(keys::CustomerCapacity[static_cast<size_t>(type - 1)], v); }
  // Setting the position alone changes no customer state. The two frames let physics notice the
  // new place and the customer react, so a check made right after moveTo sees the result.
  void moveTo(Customer& c, Vec3 at) {
    c.node().setPosition(at);
    frames(2);
  }
};

struct GiveUpCase {
  int limitBefore, limitAfter;
};

// Giving up lowers the limit of the customer's type by one but not below 1: 3 becomes 2, while 1
// stays 1. Each case uses its own order point, 20 further along x, because the earlier one is
// still in the scene.
TEST_F(Customers, AnUnservedCustomerHeatsAtTenSecondsGivesUpAtFifteenAndLeavesSmoke) {
  float x = 0;
  for (GiveUpCase g : {GiveUpCase{3, 2}, GiveUpCase{1, 1}}) {
    SCOPED_TRACE("limit " + std::to_string(g.limitBefore));
    x += 20;
    setLimit(1, g.limitBefore);
    orderPoint(1, {x, 1, 0});
    Customer& c = customer(1);
    frame();
    // Taken before the move, so the two frames inside moveTo count towards the measured times. The
    // 0.1 s tolerance below has to cover them.
    double entered = engine->time();
    moveTo(c, {x, 1, 0});
    EXPECT_FLOAT_EQ(speed(c), 0) << "waits inside the order point";
    EXPECT_FALSE(walking(c));
    ColorLerp* heat = c.getComponent<ColorLerp>();
    double heatAt = 0, fullAt = 0;
    // The 20 s bound ends the loop when the customer never gives up; fullAt then stays 0 and the
    // check against 15 fails instead of the test hanging.
    while (engine->time() < entered + 20 && fullAt == 0) {
      frame();
      if (heatAt == 0 && heat->isHeat) heatAt = engine->time() - entered;
      if (c.CustomerFull) fullAt = engine->time() - entered;
    }
    EXPECT_NEAR(heatAt, 10, 0.1);
    EXPECT_NEAR(fullAt, 15, 0.1);
    frames(2);
    EXPECT_FLOAT_EQ(speed(c), Customer::kWalkSpeed) << "walks on";
    // CustomerFull is set by giving up as well as by being served, so the count is what tells the
    // two apart: it stays 0 for a customer who got nothing.
    EXPECT_EQ(c.CustomerFullCount, 0);
    Vec3 leftAt{x, 1, 5};
    moveTo(c, leftAt);
    auto smoke = scene().findObjectsOfType<SmokePuff>();
    ASSERT_EQ(smoke.size(), 1u);
    EXPECT_EQ(smoke[0]->node().position(), (leftAt + Vec3{0, 3, 0}));
    EXPECT_EQ(limit(1), g.limitAfter);
    EXPECT_EQ(money(), 0);
    // The wait also clears the scene for the next case, which again expects exactly one puff.
    run(2.1);
    EXPECT_EQ(countOf<SmokePuff>(), 0) << "the puff removes itself";
    c.node().setPosition(kAway);
  }
}

// Being served raises the limit by one up to 7: 1 becomes 2, 6 becomes 7, and 7 stays 7.
struct ServeCase {
  int type, pay, limitBefore, limitAfter;
};

TEST_F(Customers, APendingOrderServesTheNextCustomerWhoPaysOnLeaving) {
  const ServeCase cases[] = {{1, 10, 1, 2}, {2, 30, 6, 7}, {3, 90, 7, 7}};
  float x = 0;
  for (const auto& s : cases) {
    SCOPED_TRACE("type " + std::to_string(s.type));
    x += 20;
    setLimit(s.type, s.limitBefore);
    OrderPoint& p = orderPoint(s.type, {x, 1, 0});
    *p.orders(s.type) = 1;
    Customer& c = customer(s.type, {x, 1, -10});
    frame();
    // Money adds up over the cases in one store, so each case compares with the balance it started
    // from: 0 to 10, 10 to 40, then 40 to 130.
    int before = money();
    c.node().setPosition({x, 1, 0});
    frame();  // one physics step inside: the item is handed over
    // Fatal on purpose: the next line reaches into child 0, which must exist.
    ASSERT_EQ(c.holdPoint->node().childCount(), 1);
    EXPECT_EQ(c.holdPoint->node().child(0)->object().name(), "item") << "a clone of the order item";
    EXPECT_TRUE(c.CustomerFull);
    frames(2);
    EXPECT_FLOAT_EQ(speed(c), Customer::kWalkSpeed);
    EXPECT_TRUE(walking(c));
    EXPECT_EQ(money(), before) << "paid only on leaving";
    moveTo(c, {x, 1, 6});
    EXPECT_EQ(money() - before, s.pay);
    // The order is used up on leaving together with the payment, not when the item is handed over.
    EXPECT_EQ(*p.orders(s.type), 0);
    EXPECT_EQ(limit(s.type), s.limitAfter);
    EXPECT_EQ(countOf<SmokePuff>(), 0);
  }
}

// Waiting on from one order point straight into the next: the stay reports
// of the second point must read its own orders, not the first point's.
TEST_F(Customers, ACustomerWaitingOnIntoTheNextOrderPointIsServedByThatPoint) {
  struct Case {
    int first, second;
  };
  float x = 0;
  // The two points of a pair take different types, and the customer has the type of the second, so
  // the first point can never serve it.
  for (Case k : {Case{1, 2}, Case{3, 1}}) {
    SCOPED_TRACE(std::to_string(k.first) + " then " + std::to_string(k.second));
    x += 20;
    OrderPoint& a = orderPoint(k.first, {x, 1, 0});
    OrderPoint& b = orderPoint(k.second, {x, 1, 2.5f});
    Customer& c = customer(k.second, {x, 1, -10});
    frame();
    moveTo(c, {x, 1, 0});
    frames(3);  // waiting inside the first point, which has no orders
    EXPECT_TRUE(c.isWait);
    // The jump goes from one point straight to the next with no frame in between outside both, so
    // the customer never gets a step in the open to start afresh.
    moveTo(c, {x, 1, 2.5f});
    EXPECT_EQ(c.CustomerFullCount, 0) << "no order anywhere yet";
    *b.orders(k.second) = 1;
    frames(2);
    EXPECT_EQ(c.CustomerFullCount, 1) << "the order of the point it stands in";
    EXPECT_TRUE(c.CustomerFull);
    EXPECT_EQ(*a.orders(k.first), 0);
  }
}

// An order is counted down only when a customer leaves, so both customers standing inside see the
// same single order and are served. The first to leave takes the order and pays 10, the second
// finds 0 and pays nothing, yet each raises the limit: 1 to 2 to 3.
TEST_F(Customers, TwoCustomersServedByOneOrderPayOnceAndBothRaiseTheLimit) {
  setLimit(1, 1);
  OrderPoint& p = orderPoint(1, {0, 1, 0});
  p.order1 = 1;
  Customer& a = customer(1, {0, 1, -20});
  Customer& b = customer(1, {5, 1, -20});
  frame();
  // Both are placed before any frame runs, so neither can leave and use up the order before the
  // other has been served.
  a.node().setPosition({-1, 1, 0});
  b.node().setPosition({1, 1, 0});
  frames(2);
  EXPECT_EQ(a.CustomerFullCount + b.CustomerFullCount, 2);
  moveTo(a, {-1, 1, 8});
  EXPECT_EQ(money(), 10);
  moveTo(b, {1, 1, 8});
  EXPECT_EQ(money(), 10) << "the second one finds no order left";
  EXPECT_EQ(p.order1, 0);
  EXPECT_EQ(limit(1), 3);
}

TEST_F(Customers, TheMoneyPopupAppearsAtTheOrderPointAndNeverOutlivesItsSecond) {
  OrderPoint& p = orderPoint(2, {0, 1, 0});
  // Two orders, one for each customer, so that the second one pays and gets a popup too.
  p.order2 = 2;
  Customer& a = customer(2, {0, 1, -10});
  Customer& b = customer(2, {4, 1, -10});
  frame();
  moveTo(a, {0, 1, 0});
  moveTo(a, {0, 1, 6});
  auto popups = scene().findObjectsOfType<MoneyPopup>();
  ASSERT_EQ(popups.size(), 1u);
  // The customer is at z 6 by now, so a z near 0 shows that the popup belongs to the order point
  // and not to the one who paid.
  EXPECT_NEAR(popups[0]->node().position().z, 0, 0.1);
  run(1.1);
  EXPECT_EQ(countOf<MoneyPopup>(), 0);
  // The customer is removed at the road's end within the popup's second.
  moveTo(b, {0, 1, 0});
  moveTo(b, {0, 1, 6});
  // Removing the customer while its popup is still showing proves that the popup's end does not
  // depend on the customer being there. The reference b must not be used after this.
  scene().destroy(b.object());
  run(1.2);
  EXPECT_EQ(countOf<MoneyPopup>(), 0);
}

TEST_F(Customers, ACustomerQueuesBehindAStandingOneUntilTheWayIsClear) {
  Customer& front = customer(1);
  Customer& back = customer(1, {0, 1, -20});
  frame();
  moveTo(front, {0, 1, 0});
  // The front box is 0.7 deep and spans z -0.35 to 0.35. The back customer's probe sits at -1.2 +
  // 0.95 = -0.25, inside that box, while its own box ends at -0.85, out of the probe's reach.
  moveTo(back, {0, 1, -1.2f});  // its probe, 0.95 ahead, reaches the front customer
  EXPECT_TRUE(back.isTouch);
  EXPECT_FALSE(front.isTouch);
  EXPECT_FLOAT_EQ(speed(back), 0);
  EXPECT_FALSE(walking(back));
  EXPECT_EQ(back.CustomerWaitCount, 0) << "queueing outside a point is not waiting";
  front.node().setPosition({0, 1, 10});
  frames(2);
  EXPECT_FALSE(back.isTouch);
  EXPECT_FLOAT_EQ(speed(back), Customer::kWalkSpeed);
  EXPECT_TRUE(walking(back));
}

// The queue probe answers "still blocked" without a query while the customer
// ahead stands; every change that could clear the way must be seen at the
// step that shows it to queries, whether it comes just before a step or in
// a frame without one (short frames: a step every fourth frame).
struct ClearingCase {
  const char* name;
  void (*apply)(SceneObject& blocker, SceneObject& rack);
  bool clears;
};

TEST_F(Customers, AQueueProbeSeesEveryChangeThatClearsTheWayWhenQueriesDo) {
  static const ClearingCase cases[] = {
      {"nothing changes", [](SceneObject&, SceneObject&) {}, false},
      {"the blocker moves away",
       [](SceneObject& b, SceneObject&) {
         b.node().setLocalPosition({0, 0, 10});
       },
       true},
      {"the node above it moves",
       [](SceneObject&, SceneObject& r) {
         // Only the parent moves; the blocker's local position stays the same, so watching that
         // alone would miss this change.
         r.node().setPosition({40, 1, 0});
       },
       true},
      {"it is scaled down",
       [](SceneObject& b, SceneObject&) {
         // Half scale makes the box 0.35 deep, so its near face moves from z 0.05 to 0.4 - 0.175 =
         // 0.225. The probe reaches 0.15, which leaves a gap of 0.075.
         b.node().setLocalScale({0.5f, 0.5f, 0.5f});
       },
       true},
      {"its box shrinks",
       [](SceneObject& b, SceneObject&) {
         // The near face is now at 0.4 - 0.15 = 0.25, past the probe's reach of 0.15, though no
         // node has moved.
         b.getComponent<BoxShape>()->size = {0.3f, 0.3f, 0.3f};
       },
       true},
      {"its box moves off centre",
       [](SceneObject& b, SceneObject&) {
         // The offset pushes the near face from 0.05 to 0.55 while the node itself stays where it
         // is.
         b.getComponent<BoxShape>()->centre = {0, 0, 0.5f};
       },
       true},
      {"its box is disabled", [](SceneObject& b, SceneObject&) { b.getComponent<BoxShape>()->setEnabled(false); },
       true},
      {"it is deactivated", [](SceneObject& b, SceneObject&) { b.setActive(false); }, true},
      {"it leaves the customer layer", [](SceneObject& b, SceneObject&) { b.setLayer(0); }, true},
  };
  constexpr float kShort = 0.005f;
  float x = 0;
  for (const ClearingCase& k : cases)
    for (int at = 0; at < 4; ++at) {
      SCOPED_TRACE(std::string(k.name) + ", changed before short frame " + std::to_string(at));
      // Nine changes at four offsets give 36 passes, each with its own place 10 apart, so that no
      // pass can touch the objects of another.
      x += 10;
      // The blocker's box (0.7 deep, at z 0.4) overlaps the back customer's
      // probe (0.4 round, at z -0.25) by 0.1.
      SceneObject& rack = scene().createObject("rack");
      rack.node().setPosition({x, 1, 0});
      SceneObject& blocker = scene().createObject("blocker");
      blocker.setLayer(kCustomerLayer);
      blocker.node().setParent(&rack.node(), false);
      blocker.node().setLocalPosition({0, 0, 0.4f});
      blocker.addComponent<PhysicsBody>().setKinematic(true);
      blocker.getComponent<PhysicsBody>()->setUseGravity(false);
      blocker.addComponent<BoxShape>().size = {0.7f, 1.8f, 0.7f};
      Customer& back = customer(1);
      frame();
      moveTo(back, {x, 1, -1.2f});
      frames(3);
      ASSERT_TRUE(back.isTouch);
      // Read once, before the change. That holds because this customer has no road and stays in
      // place even when its speed is set again.
      Vec3 probeAt = back.pointCheck->node().position();
      // The reference answer: a fresh query with the customer's own radius and layer, independent
      // of anything the customer remembers.
      auto queried = [&] { return engine->physics().checkSphere(probeAt, back.checkDistance, 1u << kCustomerLayer); };
      // These frames shift the change against the physics step, so over the four passes it falls
      // at each possible distance from the next step.
      for (int i = 0; i < at; ++i) frame(kShort);
      k.apply(blocker, rack);
      // Twelve short frames are 0.06 s, or three physics steps. Comparing after each one catches a
      // customer who reacts too late and also one who walks before queries show the way clear.
      for (int i = 0; i < 12; ++i) {
        frame(kShort);
        ASSERT_EQ(back.isTouch, queried()) << "short frame " << i << " after the change";
      }
      EXPECT_EQ(back.isTouch, !k.clears);
      EXPECT_EQ(speed(back), k.clears ? Customer::kWalkSpeed : 0);
      scene().destroy(back.object());
      scene().destroy(rack);
      frame();
    }
}

// A customer drives the path follower and animation controller it has now:
// ones replaced while it stood are the ones its next step sets.
TEST_F(Customers, ACustomerWalksOnWithTheFollowerAndAnimatorItHasNow) {
  Customer& front = customer(1);
  Customer& back = customer(1, {0, 1, -20});
  frame();
  moveTo(front, {0, 1, 0});
  moveTo(back, {0, 1, -1.2f});
  ASSERT_FALSE(walking(back));
  scene().destroy(*back.getComponent<Animator>());
  scene().destroy(*back.getComponent<PathFollower>());
  back.object().addComponent<Animator>();
  // The new follower starts at 0, so a walking speed at the end can only have been set by the
  // customer.
  back.object().addComponent<PathFollower>().setSpeed(0);
  frame();
  front.node().setPosition({0, 1, 10});
  frames(2);
  EXPECT_TRUE(walking(back));
  EXPECT_FLOAT_EQ(speed(back), Customer::kWalkSpeed);
}

TEST_F(Customers, TheEndOfTheRoadRemovesACustomer) {
  trigger("end", tags::CustomerEnd, {0, 1, 0});
  Customer& c = customer(1);
  // The handle turns false once the object is gone. The reference c cannot be used for that, and
  // moveTo touches it only before its frames run.
  Handle<SceneObject> h = &c.object();
  frame();
  moveTo(c, {0, 1, 0});
  EXPECT_FALSE(h);
}

// Adds the spawning side: a manager with eight prefabs of one type and a single road, which starts
// at x 50, well away from the order points the tests place.
class Managers : public Customers {
 protected:
  CustomerManager& manager(int type) {
    SceneObject& road = scene().createObject("road");
    road.addComponent<RoadPath>().setAnchors({{50, 0, 0}, {50, 0, 40}});
    SceneObject& o = scene().createObject("customers");
    CustomerManager& m = o.addComponent<CustomerManager>();
    m.orderPointType = type;
    for (int v = 0; v < 8; ++v)
      m.Customers.push_back(prefab("customer" + std::to_string(type) + "_" + std::to_string(v)));
    m.Paths.push_back(road.getComponent<RoadPath>());
    return m;
  }
  std::vector<SceneObject*> spawned(int type) {
    return scene().findWithTag(tags::Customer[static_cast<size_t>(type - 1)]);
  }
};

TEST_F(Managers, OneCustomerASecondUpToTheLimitAndTheNextOnlyAfterOneHasGone) {
  setLimit(2, 2);
  CustomerManager& m = manager(2);
  // Zero stands for "not seen yet", which works because time has already advanced past 0 when the
  // first frame returns.
  double t1 = 0, t2 = 0;
  while (engine->time() < 5) {
    frame();
    size_t n = spawned(2).size();
    if (n >= 1 && t1 == 0) t1 = engine->time();
    if (n >= 2 && t2 == 0) t2 = engine->time();
  }
  EXPECT_NEAR(t1, 1, 0.02);
  EXPECT_NEAR(t2, 2, 0.02);
  auto list = spawned(2);
  // Three more seconds have passed since the second customer came, enough for further spawns if
  // the limit of 2 were not kept.
  ASSERT_EQ(list.size(), 2u) << "no third while two are on the road";
  for (SceneObject* c : list) {
    EXPECT_TRUE(c->node().isChildOf(m.node()));
    EXPECT_EQ(c->getComponent<Customer>()->CustomerRequest, 2);
    EXPECT_TRUE(c->getComponent<Animator>()->getBool("isWalk"));
    EXPECT_EQ(c->getComponent<PathFollower>()->roadPath.get(), m.Paths[0].get());
  }
  EXPECT_TRUE(spawned(1).empty());
  scene().destroy(*list[0]);
  // The loop below counts on the destroyed customer no longer being found by its tag. If it were
  // still listed, the loop would end at once and the time would be 0 instead of 1.
  double gone = engine->time();
  while (spawned(2).size() < 2 && engine->time() < gone + 3) frame();
  EXPECT_NEAR(engine->time() - gone, 1, 0.05);
}

// The road begins far from the world's origin, where an order point stands:
// a new customer is never there, not even for the physics step before its
// first move.
TEST_F(Managers, ACustomerAppearsWhereItsRoadBegins) {
  setLimit(1, 3);
  orderPoint(1, {0, 1, 0});
  manager(1);
  // At one customer a second, 3.5 s bring the third just after 3 s and leave it half a second on
  // the road.
  run(3.5);
  ASSERT_EQ(spawned(1).size(), 3u);
  // A second witness besides the wait count: a customer giving up at the order point would lower
  // the limit, and one being served would raise it.
  EXPECT_EQ(limit(1), 3);
  EXPECT_EQ(countOf<SmokePuff>(), 0);
  for (SceneObject* c : spawned(1)) EXPECT_EQ(c->getComponent<Customer>()->CustomerWaitCount, 0);
}

TEST_F(Managers, ALimitOfZeroSpawnsNobody) {
  manager(1);
  // Long enough for three customers at one a second.
  run(3);
  EXPECT_TRUE(spawned(1).empty());
}

TEST_F(Managers, TheEmployeeComesOnlyOnTheVeryFirstRun) {
  for (int firstTime : {0, 1}) {
    SCOPED_TRACE("FirstTime " + std::to_string(firstTime));
    // The manager acts on its first frames, so each case needs a new scene. It must be active
    // before the objects are created, because scene() refers to the active one.
    engine->setActiveScene(std::make_unique<Scene>(*engine, "employees", 1));
    // Must be written before the first frame, when the manager reads it. At 0 it brings one
    // employee, at 1 none, and the key is 1 afterwards either way.
    store.setInt(keys::FirstTime, firstTime);
    SceneObject& road = scene().createObject("road");
    road.addComponent<RoadPath>().setAnchors({{0, 0, 0}, {0, 0, 40}});
    SceneObject& o = scene().createObject("employees");
    EmployeeManager& m = o.addComponent<EmployeeManager>();
    m.Emplooyes.push_back(prefab("employee"));
    m.Paths.push_back(road.getComponent<RoadPath>());
    frames(2);
    EXPECT_EQ(o.node().childCount(), firstTime == 0 ? 1 : 0);
    if (firstTime == 0) {
      EXPECT_EQ(o.node().child(0)->object().getComponent<PathFollower>()->roadPath.get(), m.Paths[0].get());
    }
    EXPECT_EQ(store.getInt(keys::FirstTime), 1);
  }
}

}  // namespace
}  // namespace haul::testing
