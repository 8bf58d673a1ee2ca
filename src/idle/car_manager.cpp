// CarManager: scene start, the frame's refresh and the shop's purchases.
#include "idle/car_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/keys.h"
#include "core/level_spawner.h"
#include "core/path_follower.h"
#include "core/score_manager.h"
#include "core/text_format.h"
#include "idle/car_tier.h"
#include "idle/described_fields.h"
#include "platform/object/scene.h"
#include "platform/store/store.h"

namespace haul {

using Stage = PlayerController::StageLevel;

// Runs the shop and the earnings display of a road that grows in three steps, with prices and
// counts kept in the store. start() reads the road count before restoring cars, because the
// restored cars' path comes from it. Each update() then reads the store, writes the labels, counts
// the cars once and hands those counts to the cap and the shop. The button handlers write their
// results to the store, where the next update() picks them up.
HAUL_REGISTER_COMPONENT(CarManager)
void CarManager::describe(TypeBuilder<CarManager>& t) {
  describeShared(t);
  t.field("elapsed3", &CarManager::elapsed3).check([](const CarManager& m, CheckContext& sink) {
    validateShared(m, {2, 3, 3, 7}, sink);
  });
}

const RoadManager::RestoreTiming& CarManager::restoreTiming() const {
  // A function-local static is built on the first call and lives until the program ends, so the
  // returned reference stays valid.
  static const RestoreTiming timing{0.5f, {0, 0.5f, 0.2f, 0.2f, 0.2f}, {0.5f, 0.5f, 1.0f, 0.5f, 0.5f}};
  return timing;
}

int CarManager::carCap(Stage s) {
  switch (s) {
    case Stage::Level01:
      return 6;
    case Stage::Level02:
      return 12;
    case Stage::Level03:
      return 15;
    default:
      return 0;
  }
}

// A step of 0 means that the stage sells no income upgrade: incomeCharge() then returns 0, which
// dims the button and makes addIncome() return early.
int CarManager::incomeStep(Stage s) {
  switch (s) {
    case Stage::Level01:
      return 50;
    case Stage::Level02:
      return 100;
    case Stage::Level03:
      return 200;
    default:
      return 0;
  }
}

// Without a player the stage reads as Level01, and setStage() drops what it is given, so the caps
// and prices of the first stage apply.
Stage CarManager::stage() const {
  const PlayerController* p = player.get();
  return p ? p->stageLevel : Stage::Level01;
}

void CarManager::setStage(Stage s) {
  if (PlayerController* p = player.get()) p->stageLevel = s;
}

// The stored value is the last price paid, not the next one. With 25 stored on Level01 this
// returns 75; once 75 has been paid and stored, it returns 125.
int CarManager::incomeCharge() const {
  int step = incomeStep(stage());
  return step == 0 ? 0 : store().getInt(hot_.income) + step;
}

void CarManager::showRoadSections(int roads) {
  // Sections add up: with roads at 1, sections 0 and 1 are on and section 2 is off.
  for (int i = 0; i < 3; ++i) setActive(section(i), i <= roads);
}

void CarManager::start() {
  currentPath = store().getInt(hot_.CurrentPath);
  player = scene().findObjectOfType<PlayerController>();
  // Only 0 to 2 are valid road counts; another stored value leaves the sections and the stage as
  // the scene has them.
  if (currentPath >= 0 && currentPath <= 2) {
    showRoadSections(currentPath);
    setStage(static_cast<Stage>(currentPath));
  }
  if (currentPath == 0) {
    setMenuShown(NextMapMenu, false);
    CurrentIncomeValue = 0;
  } else if (currentPath == 2) {
    setMenuShown(AddRoadMenu, false);
    setMenuShown(NextMapMenu, true);
  }
  beginRestoration();
  if (firstRun_) firstRun();
  // Taken last, so that the balance carried into the scene does not count as income of the first
  // window.
  windowStartMoney_ = money();
}

int CarManager::windowIncome() {
  // What the window earned: the balance's change plus what the shop charged
  // meanwhile. The stored 10-s snapshot cannot serve here: it is taken on
  // another timer, survives from the previous scene, and a purchase in the
  // window would show as a negative income.
  long long earned = static_cast<long long>(money()) - windowStartMoney_ + spentInWindow_;
  // A window that opened at 100, saw 50 spent and closes at 80 has earned 80 - 100 + 50 = 30. Both
  // figures are reset together; resetting just one would count the same money twice or lose it.
  windowStartMoney_ = money();
  spentInWindow_ = 0;
  // A loss shows as 0, and the upper bound keeps the 64-bit sum within the range of int before the
  // cast.
  return static_cast<int>(std::clamp<long long>(earned, 0, INT32_MAX));
}

// Places one tier 1 car and raises its stored count to match, so that the next restoration finds
// it. The prices are added to what the store holds: from 0 they become 20 for a car, 30 for a
// merge, 25 for income and 200 for a road.
void CarManager::firstRun() {
  placeCar(1, path(currentPath));
  Store& s = store();
  s.setInt(keys::Car[0], s.getInt(keys::Car[0]) + 1);
  s.setInt(hot_.addCar, s.getInt(hot_.addCar) + 20);
  s.setInt(hot_.mergeCar, s.getInt(hot_.mergeCar) + 30);
  s.setInt(hot_.income, s.getInt(hot_.income) + 25);
  s.setInt(hot_.addRoad, s.getInt(hot_.addRoad) + 200);
  s.setFloat(keys::Checkout[0], 0.5f);
  s.setInt(keys::CurrentLevelF, 1);
  s.setFloat(keys::Checkout[1], 5);
  s.setInt(keys::CurrentLevelH, 1);
  s.setFloat(keys::Checkout[2], 5);
  s.setInt(keys::CurrentLevelP, 1);
  for (const char* k : keys::CustomerCapacity) s.setInt(k, 1);
  s.setInt(keys::FirstTime, 1);
}

void CarManager::refreshLabels() {
  // The text is passed as a function, so the string is built only if writeLabel() calls it. Each
  // menu has its own memo slot, and sharing one would mix up the values of two labels.
  auto plain = [this](Text* label, int menu, int value) {
    writeLabel(label, priceMemo_[static_cast<size_t>(menu)], value, [value] { return std::to_string(value); });
  };
  plain(CurrentMergeV.get(), MergeMenu, CurrentMergeValue);
  plain(CurrentAddV.get(), AddCarMenu, CurrentAddValue);
  plain(CurrentIncomeV.get(), IncomeMenu, store().getInt(hot_.income));
  plain(CurrentAddRoadV.get(), AddRoadMenu, store().getInt(hot_.addRoad));
  int nextMapPrice = store().getInt(hot_.nextMap);
  writeLabel(CurrentNextMapV.get(), priceMemo_[NextMapMenu], nextMapPrice,
             [nextMapPrice] { return shortestFloat(thousandsToTenth(nextMapPrice)) + "K"; });
}

void CarManager::switchMoneyPoints(int upgrades) {
  // Groups shown per number of upgrades; other values leave the gates alone.
  static constexpr int shown[] = {0, 1, 1, 4, 5, 6, 7};
  // The lower bound leaves the scene's own gates alone before the first upgrade, and the upper
  // bound keeps the index inside the table. With 3 upgrades the table gives 4, so groups 0 to 3
  // are on and 4 to 6 are off.
  if (upgrades < 1 || upgrades > 6) return;
  for (int i = 0; i < 7; ++i) setActive(moneyPoint(i), i < shown[upgrades]);
}

void CarManager::refreshShop(const std::array<int, 5>& k) {
  int m = money();
  int mergePrice = store().getInt(hot_.mergeCar);
  // Tests tiers 1 and 2 only, the same two that mergeCars() looks for, so a triple of a higher
  // tier does not enable the button.
  setOffer(menu(MergeMenu), CurrentMergeV.get(), (k[0] >= 3 || k[1] >= 3) && m >= mergePrice);
  CurrentMergeValue = mergePrice;

  Stage s = stage();
  refreshAddCar(carCap(s));
  if (s == Stage::Level01 || s == Stage::Level02)
    setOffer(menu(AddRoadMenu), CurrentAddRoadV.get(), m >= store().getInt(hot_.addRoad));
  else if (s == Stage::Level03)
    setOffer(menu(NextMapMenu), CurrentNextMapV.get(), !nextMapPressed_ && m >= store().getInt(hot_.nextMap));
  // Income accepts a press only when the balance covers what it charges and
  // an upgrade still switches gates on.
  int price = incomeCharge();
  setOffer(menu(IncomeMenu), CurrentIncomeV.get(),
           price > 0 && store().getInt(hot_.CurrentIncome) < kIncomeUpgrades && m >= price);
}

void CarManager::update() {
  if (ScoreManager* sm = ScoreManager::intance.get())
    writeIncomeLabel(sm->moneyinSecText.get(), LapProfit, [this] { return " " + shortestFloat(LapProfit) + " / sec"; });
  currentPath = store().getInt(hot_.CurrentPath);
  refreshLabels();
  CurrentIncomeValue = store().getInt(hot_.CurrentIncome);
  switchMoneyPoints(CurrentIncomeValue);
  // One count serves both the car cap and the shop, so the two agree within a frame.
  std::array<int, 5> k = countCars();
  CarCount = capCount(k);
  elapsed3 += deltaTime();
  if (elapsed3 >= kIncomeWindow) {
    // The remainder is carried over so that windows do not drift: a timer at 10.02 goes on from
    // about 0.03 instead of 0.
    elapsed3 = std::fmod(elapsed3, kIncomeWindow);
    LapProfit = static_cast<float>(windowIncome());
  }
  refreshShop(k);
  // isAddCar is set by the spawn gate while a car stands in it, and holds back the placing of
  // bought cars.
  purchaseQueue(isAddCar);
  restorationStep();
  tapCreditAndHint();
  applySpeed(5, 3, "isTouch", true);
}

void CarManager::mergeCars() {
  playShopSound();
  const SceneObject* parent = CarsParent.get();
  if (!parent || parent->node().children().empty()) return;
  // The price rises only with a merge that happens (a press without a
  // triple, after the cars changed, costs nothing and changes nothing).
  int tier = scene().countWithTag(carTag(1)) >= 3 ? 1 : scene().countWithTag(carTag(2)) >= 3 ? 2 : 0;
  if (tier == 0) return;
  store().setInt(hot_.mergeCar, store().getInt(hot_.mergeCar) + 50);
  SceneObject* merged = mergeTier(tier, true, objectAt(CarObjs, tier - 1));
  if (!merged) return;
  static const DescribedType carType("CarType");
  // Three cars of one tier become one of the next, so merging tier 1 writes 2.
  writeIntField(carType.on(*merged), "carType", tier + 1);
  if (tier == 2) {
    const auto& kids = merged->node().children();
    if (!kids.empty()) kids.back()->object().setTag(tags::Untagged);
  }
  mergeFinish(*merged);
}

void CarManager::addIncome() {
  playShopSound();
  // The price is kept in a local because storing it raises the result of incomeCharge(): with 25
  // stored on Level01 the press costs 75, but a second call after the store would give 125.
  int price = incomeCharge();
  if (price == 0) return;
  if (store().getInt(hot_.CurrentIncome) >= kIncomeUpgrades || money() < price) return;
  store().setInt(hot_.CurrentIncome, store().getInt(hot_.CurrentIncome) + 1);
  store().setInt(hot_.income, price);
  charge(price);
}

void CarManager::addRoad() {
  int roads = store().getInt(hot_.CurrentPath);
  if (roads >= 2) return;  // every road of the map is built
  roads += 1;
  store().setInt(hot_.CurrentPath, roads);
  // The charge must come before the branches below, which overwrite this price with that of the
  // next road.
  charge(store().getInt(hot_.addRoad));
  playShopSound();
  int level = store().getInt(hot_.Level);
  showRoadSections(roads);
  if (roads == 1) {
    setStage(Stage::Level02);
    static constexpr int price[] = {1000, 2000, 2500};
    // The map level picks the price of the second road, so level 2 stores 2000. A level outside 1
    // to 3 keeps the old price and stays clear of the table's bounds.
    if (level >= 1 && level <= 3) store().setInt(hot_.addRoad, price[level - 1]);
  } else {
    setStage(Stage::Level03);
    setMenuShown(NextMapMenu, true);
    setMenuShown(AddRoadMenu, false);
    static constexpr int price[] = {10000, 20000, 30000};
    if (level >= 1 && level <= 3) store().setInt(hot_.nextMap, price[level - 1]);
  }
  RoadPath* p = path(roads);
  // Cars already driving are moved to the new road's path too, whatever their tier; otherwise they
  // would stay on the old one.
  for (int t = 1; t <= kCarTiers; ++t)
    for (SceneObject* car : scene().findWithTag(carTag(t)))
      if (PathFollower* f = car->getComponent<PathFollower>()) f->roadPath = p;
}

void CarManager::nextMap() {
  int level = store().getInt(hot_.Level);
  if (level == 1 || level == 2) {
    // One press moves on once: the level loads 2 s later, and a second
    // press in between would charge again and skip a map.
    if (nextMapPressed_) return;
    nextMapPressed_ = true;
    setOffer(menu(NextMapMenu), CurrentNextMapV.get(), false);
    Store& s = store();
    // The old price is charged before the reset. The values below then describe a fresh map: one
    // tier 1 car, no added roads, no income upgrades and the starting prices.
    charge(s.getInt(hot_.nextMap));
    setStage(Stage::Level01);
    s.setInt(hot_.CurrentPath, 0);
    s.setInt(keys::Car[0], 1);
    for (int t = 2; t <= kCarTiers; ++t) s.setInt(carKey(t), 0);
    s.setInt(hot_.mergeCar, 50);
    s.setInt(hot_.income, 50);
    s.setInt(hot_.addCar, 10);
    s.setInt(hot_.addRoad, 300);
    s.setInt(hot_.CurrentIncome, 0);
    if (LevelSpawner* ls = scene().findObjectOfType<LevelSpawner>()) ls->NextLevel();
  }
  // A level above 2 skips the block above, so nothing is charged or reset and only the panel
  // appears.
  if (store().getInt(hot_.Level) > 2) {
    setActive(UpdateUI.get(), true);
    startRoutine(hideComingSoon());
  }
}

Routine CarManager::hideComingSoon() {
  // The wait suspends this routine alone while frames go on. The panel's handle is looked up again
  // afterwards, since the object may be gone by then.
  co_await WaitSeconds{3.0f};
  setActive(UpdateUI.get(), false);
}

}  // namespace haul
