// Money gates, income points and the spawn gate with cars driving the real
// map 1 road.
#include <vector>

#include "core/money_popup.h"
#include "core/path_follower.h"
#include "idle_fixture.h"
#include "platform/animation/animator.h"
#include "platform/object/scene.h"
#include "platform/render/mesh_renderer.h"

namespace haul::testing {
namespace {

// Popups on the road now, by their text.
std::vector<SceneObject*> popups(Scene& s, const std::string& text) {
  std::vector<SceneObject*> out;
  for (auto& o : s.objects())
    if (!o->isPendingDestroy() && o->getComponent<MoneyPopup>())
      if (WorldText* w = o->getComponent<WorldText>(); w && w->text == text) out.push_back(o.get());
  return out;
}

class GateRoad : public ::testing::Test {
 protected:
  IdleMap m{kMap1, {{"FirstTime", 1}, {"Money", 0}}};
  Animator* icon() { return m.g.get<Animator>("hud/coinIcon"); }
};

TEST_F(GateRoad, ATierThreeCarIsPaidWithAPopupAtTheCarAndTheIconPulses) {
  m.g.frame();
  SceneObject* car = m.cm()->placeCar(3, m.g.get<RoadPath>("path0"));
  while (m.key(keys::Money) == 0 && m.g.engine->time() < 10) m.g.frame();
  EXPECT_EQ(m.key(keys::Money), 25);
  auto shown = popups(m.g.scene(), "+25");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_LT(distance(shown[0]->node().position(), car->node().position()), 1.0f);
  EXPECT_TRUE(icon()->getBool("isAddScore"));
  double paidAt = m.g.engine->time();
  m.g.runUntil(paidAt + 0.25);
  EXPECT_FALSE(icon()->getBool("isAddScore"));
  m.g.runUntil(paidAt + 1.05);
  // Gates passed since may have made popups of their own; the first is gone.
  for (SceneObject* p : popups(m.g.scene(), "+25")) EXPECT_NE(p, shown[0]);
}

TEST(GateRoadTiers, EveryPassPaysTheTierValueAndIncomePointsPayTiersOneToThree) {
  struct Case {
    int tier, gatePay, incomePay;  // 0: income points pay nothing
  };
  for (Case c : {Case{1, 1, 1}, Case{2, 5, 3}, Case{3, 25, 9}, Case{4, 125, 0}, Case{5, 625, 0}}) {
    IdleMap road(kMap1, {{"FirstTime", 1}, {"Money", 0}});
    road.g.frame();
    road.cm()->placeCar(c.tier, road.g.get<RoadPath>("path0"));
    int gates = 0, incomes = 0, other = 0, last = 0;
    while (road.g.engine->time() < 18.0) {  // one lap at the slow speed is about 18.3 s
      road.g.frame();
      int now = road.key(keys::Money), d = now - last;
      last = now;
      if (d == 0) continue;
      // Two triggers may pay in one frame; split the sum by the tier's values.
      if (d % c.gatePay == 0)
        gates += d / c.gatePay;
      else if (c.incomePay && d == c.incomePay)
        ++incomes;
      else if (c.incomePay && (d - c.incomePay) % c.gatePay == 0)
        ++incomes, gates += (d - c.incomePay) / c.gatePay;
      else
        ++other;
    }
    // Group 0 has two gates; the map has two income points (for tier 1
    // both pay 1 and are counted together).
    bool same = c.gatePay == c.incomePay;
    EXPECT_EQ(gates, same ? 4 : 2) << "tier " << c.tier;
    EXPECT_EQ(incomes, same || !c.incomePay ? 0 : 2) << "tier " << c.tier;
    EXPECT_EQ(other, 0) << "tier " << c.tier;
  }
}

TEST_F(GateRoad, PaymentsAtTheTopOfTheBalanceStopThereInsteadOfWrappingNegative) {
  m.g.store().setInt(keys::Money, 2147483000);
  m.g.frame();
  m.cm()->placeCar(5, m.g.get<RoadPath>("path0"));
  m.runFor(8);  // past both gates of group 0
  EXPECT_EQ(m.key(keys::Money), 2147483647);
}

TEST_F(GateRoad, AnIncomePointShowsItsPopupOneUnitBeyondItselfAlongZ) {
  m.g.frame();
  m.cm()->placeCar(2, m.g.get<RoadPath>("path0"));
  std::vector<SceneObject*> seen;
  while (seen.empty() && m.g.engine->time() < 20) {
    m.g.frame();
    seen = popups(m.g.scene(), "+3");
  }
  ASSERT_EQ(seen.size(), 1u);
  Vec3 p = seen[0]->node().position();
  bool besideOne = false;
  for (int i = 0; i < 2; ++i) {
    Vec3 q = m.g.find("incomePoint" + std::to_string(i))->node().position() + Vec3{0, 0, 1};
    if (std::abs(p.x - q.x) < 1e-3f && std::abs(p.z - q.z) < 1e-3f && p.y >= q.y && p.y < q.y + 0.2f) besideOne = true;
  }
  EXPECT_TRUE(besideOne) << p.x << " " << p.y << " " << p.z;
}

TEST_F(GateRoad, NoBoughtCarIsPlacedWhileACarStandsInTheSpawnGate) {
  m.g.store().setInt(keys::Money, 1000);
  m.g.frame();
  SceneObject* first = m.cm()->placeCar(1, m.g.get<RoadPath>("path0"));
  m.g.frames(3);
  // Hold the car where it stands, inside the gate at the start of the road.
  first->getComponent<PathFollower>()->roadPath = {};
  m.g.frames(3);
  EXPECT_TRUE(m.cm()->isAddCar);
  m.g.press("addCarButton");
  m.runFor(2);
  EXPECT_EQ(m.carsOfTier(1), 1);
  EXPECT_EQ(m.cm()->AddCarCount, 1);
  first->getComponent<PathFollower>()->roadPath = m.g.get<RoadPath>("path0");
  m.runFor(1.5);
  EXPECT_FALSE(m.cm()->isAddCar && m.carsOfTier(1) == 1);
  EXPECT_EQ(m.carsOfTier(1), 2);
  EXPECT_EQ(m.cm()->AddCarCount, 0);
}

}  // namespace
}  // namespace haul::testing
