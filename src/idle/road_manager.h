// What the two idle-road managers share: the shop's scene references, the
// placing of cars, the restoration of stored cars on timers, the purchase
// queue, the tap credit and the speed-up of the cars, and the add-car
// refresh. CarManager and CarManager2 each run their own frame on top.
//
// A car's tier is its tag; nothing here keeps a list of cars: every count
// is a tag search of the scene.
#pragma once

#include <array>
#include <vector>

#include "core/keys.h"
#include "core/path_follower.h"
#include "core/player_controller.h"
#include "platform/animation/animator.h"
#include "platform/object/component_type.h"
#include "platform/path/road_path.h"
#include "platform/routine/routine.h"
#include "platform/store/store.h"
#include "platform/ui/ui_components.h"

namespace haul {

class RoadManager : public Component {
 public:
  // Shop button slots.
  enum Menu { AddCarMenu = 0, MergeMenu = 1, IncomeMenu = 2, AddRoadMenu = 3, NextMapMenu = 4 };
  static constexpr int kMenus = 5;

  std::vector<Handle<Button>> Menus;  // [0] add car, [1] merge, [2] income, [3] add road, [4] next map
  Handle<SceneObject> UpdateUI;       // coming-soon panel
  Handle<Text> CurrentMergeV, CurrentAddV, CurrentIncomeV, CurrentAddRoadV, CurrentNextMapV;
  Handle<SceneObject> AddMax;     // badge in place of the add-car price at the car cap
  Handle<SceneObject> ClickHand;  // tap hint
  Handle<SceneObject> CarsParent;
  std::vector<Handle<SceneObject>> CarPrefab;  // [tier - 1]
  std::vector<Handle<SceneObject>> CarObjs;    // body models of merged cars
  std::vector<Handle<RoadPath>> Paths;
  std::vector<Handle<SceneObject>> Levels;       // road sections
  std::vector<Handle<SceneObject>> MoneyPoints;  // money gates or groups of them

  int AddCarCount = 0;
  bool isAddCar = false;
  int currentPath = 0;
  int touchCounts = 0;
  bool isTouch = false;
  int CarCount = 0;
  int CurrentMergeValue = 0;
  int CurrentAddValue = 0;
  int CurrentIncomeValue = 0;
  float LapProfit = 0;
  // Restoration, per tier: cars still to restore, the tier's timer, under way.
  int car01Count = 0, car02Count = 0, car03Count = 0, car04Count = 0, car05Count = 0;
  float car01Elapsed = 0, car02Elapsed = 0, car03Elapsed = 0, car04Elapsed = 0, car05Elapsed = 0;
  bool isCar01 = false, isCar02 = false, isCar03 = false, isCar04 = false, isCar05 = false;
  float elapsed = 0;   // tap-credit timer
  float elapsed2 = 0;  // purchase-queue timer
  Handle<PlayerController> player;

  static constexpr float kRestoreStartDelay = 0.2f;
  static constexpr float kQueuePeriod = 0.5f;
  static constexpr float kTapPeriod = 0.25f;
  static constexpr float kSoundVolume = 0.05f;
  static constexpr float kSmokeSeconds = 2.0f;

  void awake() override;

  // True when the pointer is over an interface element not marked IgnoreGameUI.
  bool ignoreUI();
  // Places a car of `tier` on `path`; returns it (nullptr without a template).
  SceneObject* placeCar(int tier, RoadPath* path);
  // Cars of each tier on the road now (k1 ... k5).
  std::array<int, 5> countCars() const;
  // k1 + k2 + k3 + 2 k4 + 2 k5: the number compared with the car cap. Tier-5
  // cars count like tier-4 ones: were they free, a player who keeps buying
  // and merging would fill the road with tier-5 cars without end.
  static int capCount(const std::array<int, 5>& k) { return k[0] + k[1] + k[2] + 2 * k[3] + 2 * k[4]; }

  void addCar();

 protected:
  // Timing of restoration: the tier-1 period, and per tier 2..5 the wait of
  // each routine and the period of the tier's timer.
  struct RestoreTiming {
    float tier1Period;
    std::array<float, 5> wait;
    std::array<float, 5> period;
  };
  virtual const RestoreTiming& restoreTiming() const = 0;
  // The road path a restored car of `tier` drives on.
  virtual RoadPath* restorePath(int tier) = 0;

  // The sizes a road manager's arrays must have.
  struct Layout {
    size_t carObjs, paths, levels, moneyPoints;
  };
  // Rules both managers share: the arrays the logic indexes are full and set,
  // tier templates carry their car tag and body models none.
  static void validateShared(const RoadManager& m, const Layout& sizes, CheckContext& sink);

  template <class Self>
  static void describeShared(TypeBuilder<Self>& t) {
    t.field("Menus", &Self::Menus)
        .field("UpdateUI", &Self::UpdateUI)
        .field("CurrentMergeV", &Self::CurrentMergeV)
        .field("CurrentAddV", &Self::CurrentAddV)
        .field("CurrentIncomeV", &Self::CurrentIncomeV)
        .field("CurrentAddRoadV", &Self::CurrentAddRoadV)
        .field("CurrentNextMapV", &Self::CurrentNextMapV)
        .field("AddMax", &Self::AddMax)
        .field("ClickHand", &Self::ClickHand)
        .field("CarsParent", &Self::CarsParent)
        .field("CarPrefab", &Self::CarPrefab)
        .field("CarObjs", &Self::CarObjs)
        .field("Paths", &Self::Paths)
        .field("Levels", &Self::Levels)
        .field("MoneyPoints", &Self::MoneyPoints)
        .field("AddCarCount", &Self::AddCarCount)
        .field("isAddCar", &Self::isAddCar)
        .field("currentPath", &Self::currentPath)
        .field("touchCounts", &Self::touchCounts)
        .field("isTouch", &Self::isTouch)
        .field("CarCount", &Self::CarCount)
        .field("CurrentMergeValue", &Self::CurrentMergeValue)
        .field("CurrentAddValue", &Self::CurrentAddValue)
        .field("CurrentIncomeValue", &Self::CurrentIncomeValue)
        .field("LapProfit", &Self::LapProfit)
        .field("car01Count", &Self::car01Count)
        .field("car02Count", &Self::car02Count)
        .field("car03Count", &Self::car03Count)
        .field("car04Count", &Self::car04Count)
        .field("car05Count", &Self::car05Count)
        .field("isCar01", &Self::isCar01)
        .field("isCar02", &Self::isCar02)
        .field("isCar03", &Self::isCar03)
        .field("isCar04", &Self::isCar04)
        .field("isCar05", &Self::isCar05)
        .field("elapsed", &Self::elapsed)
        .field("elapsed2", &Self::elapsed2)
        .op("addCar", &Self::addCar)
        .op("mergeCars", &Self::mergeCars)
        .op("addIncome", &Self::addIncome)
        .op("addRoad", &Self::addRoad)
        .op("nextMap", &Self::nextMap);
  }

  int& restoreCount(int tier);
  float& restoreElapsed(int tier);
  bool& restoring(int tier);

  RoadPath* path(int i) const;
  Button* menu(int i) const;
  SceneObject* section(int i) const { return objectAt(Levels, i); }
  SceneObject* moneyPoint(int i) const { return objectAt(MoneyPoints, i); }
  static SceneObject* objectAt(const std::vector<Handle<SceneObject>>& v, int i);
  static void setActive(SceneObject* o, bool on) {
    if (o) o->setActive(on);
  }
  void setMenuShown(int i, bool shown);
  // Makes a button accept taps or not, with its price label white or black.
  static void setOffer(Button* b, Text* price, bool accepts);
  // Writes a price label while its object is shown.
  static void writeLabel(Text* label, const std::string& text);
  // A label's last written value: the label is formatted again only when
  // the value changes or the label has been hidden meanwhile (a hidden
  // label is not written, so it must catch up when it shows again).
  struct LabelMemo {
    double value = 0;
    bool valid = false;
  };
  template <class Format>
  static void writeLabel(Text* label, LabelMemo& memo, double value, Format&& format) {
    if (!label || !label->object().activeInHierarchy()) {
      memo.valid = false;
      return;
    }
    if (memo.valid && memo.value == value) return;
    label->text = format();
    memo = {value, true};
  }
  // The income label: written whether shown or not, when its value changes.
  template <class Format>
  void writeIncomeLabel(Text* label, float value, Format&& format) {
    if (!label || (incomeMemo_.valid && incomeMemo_.value == value)) return;
    label->text = format();
    incomeMemo_ = {value, true};
  }
  // The price labels (merge, add car, income, add road, next map) and the income label.
  std::array<LabelMemo, kMenus> priceMemo_;
  LabelMemo incomeMemo_;
  void playShopSound();
  int money() const;
  // Charges a purchase through the score manager and counts it as spent in
  // the current income window, so the window reports earnings, not the
  // balance's change.
  void charge(int amount);
  // Money the shop charged since the income window began.
  int spentInWindow_ = 0;
  // "FirstTime" was 0 when the scene was created. Read then, not on the
  // first frame: the employee manager's first frame marks the store too,
  // and the order of first frames must not cancel either first run.
  bool firstRun_ = false;

  // The keys the shop reads every frame, found once in the store rather
  // than hashed at each read (named as in keys.h).
  struct HotKeys {
    Store::Key Money{keys::Money}, Level{keys::Level}, CurrentPath{keys::CurrentPath},
        CurrentIncome{keys::CurrentIncome}, ClickHand{keys::ClickHand}, income{keys::income}, addCar{keys::addCar},
        addRoad{keys::addRoad}, nextMap{keys::nextMap}, mergeCar{keys::mergeCar};
  };
  HotKeys hot_;

 private:
  // What the speed-up touches on each car, found once per car rather than
  // every frame: the cars change only when one is placed, merged or re-tagged.
  // The busy flag is read through its address in the car's CarType, kept
  // with the field it was taken for and valid while carType lives.
  struct SpeedTarget {
    Handle<SceneObject> car;
    Handle<PathFollower> follower;
    Handle<Animator> anim;
    Handle<Component> carType;
    const void* busyField = nullptr;
    const bool* busy = nullptr;
  };
  std::vector<SpeedTarget> speedTargets_;

 protected:
  // Scene start shared by both managers: stored counts and the delayed start of restoration.
  void beginRestoration();
  // Restoration for one frame: tier 1's timer and the per-frame routines of tiers 2..5.
  void restorationStep();
  Routine restoreTier(int tier);
  void handOver(int tier);
  // The purchase queue: one bought car every 0.5 s unless a car is in the spawn gate.
  void purchaseQueue(bool gateHolds);
  // Tap credit, the new touch, and the tap hint.
  void tapCreditAndHint();
  // Speeds every car up while the player taps (cars busy as carriers keep theirs).
  void applySpeed(float fast, float slow, const char* carTypeBusyField, bool setAnimation);
  // The add-car button against the stage's car cap.
  void refreshAddCar(int cap);
  // Tier `tier` triple -> one car of the next tier; returns the merged car.
  SceneObject* mergeTier(int tier, bool destroyLastChild, const SceneObject* bodyTemplate);
  void mergeFinish(SceneObject& merged);

 public:
  virtual void mergeCars() = 0;
  virtual void addIncome() = 0;
  virtual void addRoad() = 0;
  virtual void nextMap() = 0;

 private:
  Routine startRestorationAfterDelay();
  Routine resetScale(Handle<SceneObject> car);
};

}  // namespace haul
