// CarManager2: the per-tier road, the stage from the highest tier and its shop.
#include "idle/car_manager2.h"

#include "core/game_manager.h"
#include "core/keys.h"
#include "core/path_follower.h"
#include "core/score_manager.h"
#include "core/text_format.h"
#include "idle/car_tier.h"
#include "platform/object/scene.h"
#include "platform/store/store.h"

namespace haul {

using Stage = PlayerController::StageLevel;

namespace {
// The money gates' tag as a string made once (counted every frame).
const std::string& incomeTag() {
  static const std::string tag = tags::Income;
  return tag;
}
}  // namespace

// Drives a road whose stage is worked out from the cars on it. update() counts the cars per tier,
// the highest occupied tier sets the stage, and the stage sets the car cap, the gate cap and the
// income step. That order matters, because refreshShop() reads the stage that applyStage() has
// just set. Prices and upgrade counts live in the store, written by the button handlers and read
// by the next update(). A merge feeds this loop by making a car of the next tier.
HAUL_REGISTER_COMPONENT(CarManager2)
void CarManager2::describe(TypeBuilder<CarManager2>& t) {
  describeShared(t);
  t.field("cam01", &CarManager2::cam01)
      .field("Level01Obj", &CarManager2::Level01Obj)
      .field("Level02Obj", &CarManager2::Level02Obj)
      .check([](const CarManager2& m, CheckContext& sink) {
        validateShared(m, {4, 5, 5, 15}, sink);
        // The gate caps count money gates by their tag.
        for (size_t i = 0; i < m.MoneyPoints.size(); ++i)
          if (const SceneObject* g = m.MoneyPoints[i].get(); g && g->tag() != tags::Income)
            sink.problem("MoneyPoints/" + std::to_string(i),
                         std::string("a money gate here must bear the tag \"") + tags::Income + "\"");
        if (!m.cam01) sink.problem("cam01", "missing: the camera rig whose field of view follows the stage");
      });
}

const RoadManager::RestoreTiming& CarManager2::restoreTiming() const {
  static const RestoreTiming timing{0.3f, {0, 0.5f, 0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f, 0.3f, 0.3f}};
  return timing;
}

// The stage's numeric value is the index, with no range check, so a stage beyond Level05 needs a
// new entry here.
int CarManager2::incomeStep(Stage s) {
  static constexpr int step[] = {50, 100, 200, 300, 400};
  return step[static_cast<int>(s)];
}

Stage CarManager2::stage() const {
  const PlayerController* p = player.get();
  return p ? p->stageLevel : Stage::Level01;
}

void CarManager2::setStage(Stage s) {
  if (PlayerController* p = player.get()) p->stageLevel = s;
}

// Adds the stage's step to the last price paid: 500 stored on Level02 gives 600. addIncome()
// stores the result, so the price climbs with each purchase.
int CarManager2::incomeCharge() const {
  return store().getInt(hot_.income) + incomeStep(stage());
}

void CarManager2::start() {
  player = scene().findObjectOfType<PlayerController>();
  beginRestoration();
  // The first car goes on path 0, the path that restorePath() gives for tier 1, and its stored
  // count rises with it. The prices are added to the stored ones: from 0 they become 5 for a car,
  // 10 for a merge and 25 for income.
  if (firstRun_) {
    placeCar(1, path(0));
    Store& s = store();
    s.setInt(keys::Car[0], s.getInt(keys::Car[0]) + 1);
    s.setInt(hot_.addCar, s.getInt(hot_.addCar) + 5);
    s.setInt(hot_.mergeCar, s.getInt(hot_.mergeCar) + 10);
    s.setInt(hot_.income, s.getInt(hot_.income) + 25);
    s.setInt(keys::FirstTime, 1);
  }
}

void CarManager2::refreshLabels() {
  auto dollars = [this](Text* label, int menu, int value) {
    writeLabel(label, priceMemo_[static_cast<size_t>(menu)], value, [value] { return "$" + std::to_string(value); });
  };
  dollars(CurrentMergeV.get(), MergeMenu, CurrentMergeValue);
  dollars(CurrentAddV.get(), AddCarMenu, CurrentAddValue);
  dollars(CurrentIncomeV.get(), IncomeMenu, store().getInt(hot_.income));
  dollars(CurrentAddRoadV.get(), AddRoadMenu, store().getInt(hot_.addRoad));
  dollars(CurrentNextMapV.get(), NextMapMenu, store().getInt(hot_.nextMap));
}

void CarManager2::switchMoneyPoints(int upgrades) {
  // Gates switched by upgrades; [7] ... [10] belong to the stages.
  static constexpr int sequence[] = {0, 1, 2, 3, 4, 5, 6, 11, 12, 13, 14};
  // Ten upgrades reach the last of the eleven entries; 0 or less leaves the gates as the scene has
  // them.
  if (upgrades < 1 || upgrades > 10) return;
  // One gate more than the upgrade count is on: 7 upgrades switch on the first eight entries,
  // which are gates 0 to 6 and gate 11.
  for (int i = 0; i < 11; ++i) setActive(moneyPoint(sequence[i]), i < upgrades + 1);
}

// Expects a tier from 1 to 5, since it indexes the lens table directly. Tier 3 shows section 2
// alone, switches on gates 7 and 8, sets Level03 and gives a field of view of 55.
void CarManager2::applyStage(int highestTier) {
  for (int i = 0; i < 5; ++i) setActive(section(i), i == highestTier - 1);
  // These gates are only ever switched on here, so they stay on if the highest tier later drops.
  for (int i = 0; i < highestTier - 1; ++i) setActive(moneyPoint(7 + i), true);
  setStage(static_cast<Stage>(highestTier - 1));
  static constexpr float fov[] = {50, 0, 55, 65, 75};  // 0: tier 2 keeps the lens as it is
  if (VirtualCamera* cam = cam01.get())
    if (fov[highestTier - 1] > 0) cam->fieldOfView = fov[highestTier - 1];
}

void CarManager2::refreshShop(const std::array<int, 5>& k) {
  int m = money();
  int mergePrice = store().getInt(hot_.mergeCar);
  bool triple = k[0] >= 3 || k[1] >= 3 || k[2] >= 3 || k[3] >= 3;
  setOffer(menu(MergeMenu), CurrentMergeV.get(), triple && m >= mergePrice);
  CurrentMergeValue = mergePrice;

  Stage s = stage();
  refreshAddCar(carCap(s));
  int gates = scene().countWithTag(incomeTag());
  // The gate count decides what is on sale. Below the stage's cap, 3 on Level01 and 15 on Level05,
  // income is offered; at the cap it is dimmed until the stage rises; at the cap of the last stage
  // the next-map button takes its place.
  if (gates < gateCap(s)) {
    // The balance must cover what a press charges (the raised price).
    setOffer(menu(IncomeMenu), CurrentIncomeV.get(), m >= incomeCharge());
  } else if (s != Stage::Level05) {
    setOffer(menu(IncomeMenu), CurrentIncomeV.get(), false);
  } else {
    if (store().getInt(hot_.Level) == 3) store().setInt(hot_.nextMap, 500000);
    setMenuShown(IncomeMenu, false);
    setMenuShown(AddRoadMenu, false);
    setMenuShown(NextMapMenu, true);
    setOffer(menu(NextMapMenu), CurrentNextMapV.get(), m >= store().getInt(hot_.nextMap));
  }
}

void CarManager2::update() {
  if (ScoreManager* sm = ScoreManager::intance.get())
    writeIncomeLabel(sm->moneyinSecText.get(), LapProfit,
                     [this] { return "$ " + shortestFloat(LapProfit) + " / lap"; });
  currentPath = store().getInt(hot_.CurrentPath);
  refreshLabels();
  CurrentIncomeValue = store().getInt(hot_.CurrentIncome);
  switchMoneyPoints(CurrentIncomeValue);
  std::array<int, 5> k = countCars();
  int gates = scene().countWithTag(incomeTag());
  // Searches downward and stops at the first occupied tier, which is the highest. With no cars on
  // the road the stage and the camera stay as they were.
  for (int t = kCarTiers; t >= 1; --t)
    if (k[static_cast<size_t>(t - 1)] >= 1) {
      applyStage(t);
      break;
    }
  CarCount = capCount(k);
  int perLap = 0;
  // Each gate pays once per car and lap. Two tier 1 cars and one tier 2 car give 2 * 1 + 5 = 7,
  // which with 3 gates makes 21 per lap.
  for (int t = 0; t < kCarTiers; ++t) perLap += kPay[t] * k[static_cast<size_t>(t)];
  LapProfit = static_cast<float>(gates * perLap);
  refreshShop(k);
  // The false means that no spawn gate holds purchases back on this road, unlike in CarManager.
  purchaseQueue(false);
  restorationStep();
  tapCreditAndHint();
  applySpeed(25, 15, "isCarTouch", false);
}

void CarManager2::mergeCars() {
  playShopSound();
  const SceneObject* parent = CarsParent.get();
  if (!parent || parent->node().children().empty()) return;
  int tier = 0;
  // The lowest tier with a triple is merged first. The search ends at 4 because tier 5 has no tier
  // above it to merge into.
  for (int t = 1; t <= 4 && tier == 0; ++t)
    if (scene().countWithTag(carTag(t)) >= 3) tier = t;
  // No triple (the cars changed since the refresh): the price stays.
  if (tier == 0) return;
  store().setInt(hot_.mergeCar, store().getInt(hot_.mergeCar) + 50);
  SceneObject* merged = mergeTier(tier, false, objectAt(CarObjs, tier - 1));
  if (!merged) return;
  PathFollower* follower = merged->getComponent<PathFollower>();
  // Paths count from 0 and tiers from 1, so index tier is the path of the merged car's new tier.
  // Merging tier 1 puts the car on path 1.
  if (follower) follower->roadPath = path(tier);
  const auto& kids = merged->node().children();
  if (!kids.empty()) {
    SceneObject& body = kids.back()->object();
    body.setTag(tags::Untagged);
    GameManager* gm = GameManager::intance.get();
    const SceneObject* trail = gm ? gm->TrailEffect.get() : nullptr;
    if (trail && !body.node().children().empty()) {
      Node& holder = *body.node().children().front();
      SceneObject& t = scene().instantiate(*trail, holder.position(), holder.rotation(), &holder);
      // The local offset and scale replace the position given to instantiate(), so the trail sits
      // at a fixed place relative to its holder and moves with it.
      t.node().setLocalPosition({0.57f, -0.04f, 0});
      t.node().setLocalScale({2, 0.5f, 2});
      if (follower) follower->Trail = &t;
    }
  }
  mergeFinish(*merged);
}

void CarManager2::addIncome() {
  playShopSound();
  // Worked out before anything is stored, because storing the new price would raise the result of
  // a second call. The balance and the gate cap are tested again here, as both may have changed
  // since the last refresh.
  int price = incomeCharge();
  if (money() < price || scene().countWithTag(incomeTag()) >= gateCap(stage())) return;
  store().setInt(hot_.CurrentIncome, store().getInt(hot_.CurrentIncome) + 1);
  store().setInt(hot_.income, price);
  charge(price);
}

void CarManager2::addRoad() {
  // The add-road button's availability is the scene's; the balance must cover the price.
  int price = store().getInt(hot_.addRoad);
  int roads = store().getInt(hot_.CurrentPath);
  if (money() < price || roads >= 2) return;
  roads += 1;
  store().setInt(hot_.CurrentPath, roads);
  charge(price);
  playShopSound();
  for (int i = 0; i < 5; ++i) setActive(section(i), i <= roads);
  // The first road's objects are hidden on the second purchase as well, which does no harm as they
  // are already off.
  for (auto& o : Level01Obj) setActive(o.get(), false);
  if (roads == 2)
    for (auto& o : Level02Obj) setActive(o.get(), false);
  setStage(roads == 1 ? Stage::Level02 : Stage::Level03);
  setMenuShown(IncomeMenu, true);
  setMenuShown(AddRoadMenu, false);
  // This is the base that the stage's step is added to, not the charge itself: 500 on Level02
  // makes the next press cost 600, and 3000 on Level03 makes it 3200.
  store().setInt(hot_.income, roads == 1 ? 500 : 3000);
  RoadPath* p = path(roads);
  for (int t = 1; t <= kCarTiers; ++t)
    for (SceneObject* car : scene().findWithTag(carTag(t)))
      if (PathFollower* f = car->getComponent<PathFollower>()) f->roadPath = p;
}

// Shows the panel for three seconds and does nothing else: no price is charged, and neither the
// stored progress nor the level changes.
void CarManager2::nextMap() {
  setActive(UpdateUI.get(), true);
  startRoutine(hideComingSoon());
}

Routine CarManager2::hideComingSoon() {
  co_await WaitSeconds{3.0f};
  setActive(UpdateUI.get(), false);
}

}  // namespace haul
