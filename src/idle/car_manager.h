// The road manager of an idle road with three road layouts: restores the
// stored cars, runs the five-button shop (add car, merge, income, add road,
// next map), keeps the road count, road sections and stage in step, shows
// the money earned in the last income window and speeds the cars up while
// the player taps.
#pragma once

#include "idle/road_manager.h"

namespace haul {

class CarManager : public RoadManager {
  HAUL_COMPONENT(CarManager)
 public:
  float elapsed3 = 0;  // income-window timer

  static constexpr float kIncomeWindow = 9.99f;
  // Income upgrades that still switch money-gate groups on.
  static constexpr int kIncomeUpgrades = 6;

  // Car cap and income step of a stage (Level01 ... Level03).
  static int carCap(PlayerController::StageLevel s);
  static int incomeStep(PlayerController::StageLevel s);
  // What an income press charges now (the raised price), 0 when the stage has no step.
  int incomeCharge() const;

  void start() override;
  void update() override;

  void mergeCars() override;
  void addIncome() override;
  void addRoad() override;
  void nextMap() override;

 protected:
  const RestoreTiming& restoreTiming() const override;
  RoadPath* restorePath(int /*tier*/) override { return path(currentPath); }

 private:
  void showRoadSections(int roads);
  void refreshLabels();
  void switchMoneyPoints(int upgrades);
  void refreshShop(const std::array<int, 5>& k);
  void firstRun();
  PlayerController::StageLevel stage() const;
  void setStage(PlayerController::StageLevel s);
  Routine hideComingSoon();
  // Money earned since the last window ended; starts the next window.
  int windowIncome();
  bool nextMapPressed_ = false;
  int windowStartMoney_ = 0;  // balance when the current income window began
};

}  // namespace haul
