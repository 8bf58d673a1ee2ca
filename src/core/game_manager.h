// The scene's interface conductor: the start tap, the start, game-over,
// finish and final panels, the restart tap, the end-of-run camera switch,
// the gauge, settings, sound and "Power" controls, and scene references
// other components use.
#pragma once

#include <vector>

#include "core/keys.h"
#include "platform/object/component_type.h"
#include "platform/routine/routine.h"
#include "platform/store/store.h"

namespace haul {

class PlayerController;

class GameManager : public Component {
  HAUL_COMPONENT(GameManager)
 public:
  static Handle<GameManager> intance;

  Handle<PlayerController> player;
  Handle<SceneObject> HomeUI, gameOverUI, finishUI, finalUI;
  Handle<SceneObject> TotalTxt, ScoreTxt, LevelTxt, Multiply3xTxt;
  Handle<SceneObject> LvlTxt;
  Handle<SceneObject> Slider;
  Handle<SceneObject> soundONBTN, soundOFFBTN;
  Handle<SceneObject> allBTN;
  bool buttonSettingBo = false;
  Handle<SceneObject> GetPower2000;
  Handle<SceneObject> backSong;
  std::vector<Handle<SceneObject>> Orders;
  std::vector<Handle<SceneObject>> GoalPoints;
  std::vector<Handle<SceneObject>> MoneyValues;
  Handle<SceneObject> hitSmoke;
  Handle<SceneObject> TrailEffect;
  // Label of the game-over panel that says why the run ended.
  Handle<SceneObject> gameOverReasonTxt;

  void LevelSliderFill(float fillAmount);
  // True when the pointer is over an interface element not marked IgnoreGameUI.
  bool ignoreUI();
  void settingShow();
  void addPower();
  void makeSingleton();

  void awake() override;
  void start() override;
  void update() override;

 private:
  Routine waitGameOverUI();
  Routine waitFinishUI();
  // Read every frame: found once in the store (see Store::Key).
  const Store::Key vaccineCount_{keys::VaccineCount}, power_{keys::Power};
};

// Shared by the managers that test whether a tap landed on the interface.
bool pointerOverUnmarkedUI(Component& from);

}  // namespace haul
