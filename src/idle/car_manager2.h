// The road manager of an idle road with one road path per tier: a merged
// car moves on to its new tier's path, the stage follows the highest tier
// on the road (road section, extra money gates, camera field of view),
// merges reach tier 5, income upgrades are limited by the money gates and
// the income label shows the money per lap.
#pragma once

#include "idle/road_manager.h"
#include "platform/camera/virtual_camera.h"

namespace haul {

class CarManager2 : public RoadManager {
  HAUL_COMPONENT(CarManager2)
 public:
  Handle<VirtualCamera> cam01;
  std::vector<Handle<SceneObject>> Level01Obj;  // hidden when the first road is added
  std::vector<Handle<SceneObject>> Level02Obj;  // hidden when the second road is added

  static constexpr int kPay[5] = {1, 5, 25, 125, 625};
  static int carCap(PlayerController::StageLevel s) { return 6 + 3 * static_cast<int>(s); }
  static int gateCap(PlayerController::StageLevel s) { return 3 + 3 * static_cast<int>(s); }
  static int incomeStep(PlayerController::StageLevel s);
  int incomeCharge() const;

  void start() override;
  void update() override;

  void mergeCars() override;
  void addIncome() override;
  void addRoad() override;
  void nextMap() override;

 protected:
  const RestoreTiming& restoreTiming() const override;
  RoadPath* restorePath(int tier) override { return path(tier - 1); }

 private:
  void refreshLabels();
  void switchMoneyPoints(int upgrades);
  void applyStage(int highestTier);
  void refreshShop(const std::array<int, 5>& k);
  PlayerController::StageLevel stage() const;
  void setStage(PlayerController::StageLevel s);
  Routine hideComingSoon();
};

}  // namespace haul
