// Run-state reactions of the interface: panels, restarts, camera switch.
#include "core/game_manager.h"

#include "core/check_rules.h"
#include "core/keys.h"
#include "core/level_spawner.h"
#include "core/player_controller.h"
#include "core/singleton.h"
#include "core/sound_manager.h"
#include "core/viewrig_switcher.h"
#include "platform/frame/engine.h"
#include "platform/store/store.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_system.h"

namespace haul {

// Turns the player's run state into interface changes, polled once per frame. The update method
// refreshes the power gauge from the store, then reads the PlayerController found in start: a tap
// moves Prepare to Playing, while Died, Finish and Final bring up their panels, the first two
// through delayed routines. A tap in Died or Final sets Prepare and reloads the level through
// LevelSpawner. Panels and labels that are not set are skipped.
Handle<GameManager> GameManager::intance;

namespace {

// The panels a delivery run's states show (in a scene with the truck), the
// labels and controls they fill in, and the lists other components index.
void checkGameManager(const GameManager& m, CheckContext& ctx) {
  using namespace checks;
  if (inScene(ctx) && truckIn(ctx.scene())) {
    required(ctx, "HomeUI", m.HomeUI, "the start panel, hidden when play begins");
    required(ctx, "gameOverUI", m.gameOverUI, "the panel shown after a crash");
    required(ctx, "finishUI", m.finishUI, "the panel shown after a finish");
    required(ctx, "finalUI", m.finalUI, "the panel shown after the last level");
  }
  // These references are optional: carries accepts an unset one and reports only an object that
  // lacks the component it is used through.
  const std::pair<const char*, const Handle<SceneObject>*> labels[] = {
      {"TotalTxt", &m.TotalTxt},           {"ScoreTxt", &m.ScoreTxt}, {"LevelTxt", &m.LevelTxt},
      {"Multiply3xTxt", &m.Multiply3xTxt}, {"LvlTxt", &m.LvlTxt},     {"gameOverReasonTxt", &m.gameOverReasonTxt}};
  for (auto& [name, ref] : labels) carries<Text>(ctx, name, *ref);
  carries<Slider>(ctx, "Slider", m.Slider);
  carries<Button>(ctx, "soundONBTN", m.soundONBTN);
  carries<Button>(ctx, "soundOFFBTN", m.soundOFFBTN);
  // An empty list passes; only an entry that names nothing is reported.
  noEmptyEntries(ctx, "Orders", m.Orders);
  noEmptyEntries(ctx, "GoalPoints", m.GoalPoints);
  noEmptyEntries(ctx, "MoneyValues", m.MoneyValues);
}

}  // namespace

HAUL_REGISTER_COMPONENT(GameManager)
void GameManager::describe(TypeBuilder<GameManager>& t) {
  t.field("player", &GameManager::player)
      .field("HomeUI", &GameManager::HomeUI)
      .field("gameOverUI", &GameManager::gameOverUI)
      .field("finishUI", &GameManager::finishUI)
      .field("finalUI", &GameManager::finalUI)
      .field("TotalTxt", &GameManager::TotalTxt)
      .field("ScoreTxt", &GameManager::ScoreTxt)
      .field("LevelTxt", &GameManager::LevelTxt)
      .field("Multiply3xTxt", &GameManager::Multiply3xTxt)
      .field("LvlTxt", &GameManager::LvlTxt)
      .field("Slider", &GameManager::Slider)
      .field("soundONBTN", &GameManager::soundONBTN)
      .field("soundOFFBTN", &GameManager::soundOFFBTN)
      .field("allBTN", &GameManager::allBTN)
      .field("buttonSettingBo", &GameManager::buttonSettingBo)
      .field("GetPower2000", &GameManager::GetPower2000)
      .field("backSong", &GameManager::backSong)
      .field("Orders", &GameManager::Orders)
      .field("GoalPoints", &GameManager::GoalPoints)
      .field("MoneyValues", &GameManager::MoneyValues)
      .field("hitSmoke", &GameManager::hitSmoke)
      .field("TrailEffect", &GameManager::TrailEffect)
      .field("gameOverReasonTxt", &GameManager::gameOverReasonTxt)
      .op("settingShow", &GameManager::settingShow)
      .op("addPower", &GameManager::addPower)
      .op("LevelSliderFill", &GameManager::LevelSliderFill)
      .check(&checkGameManager);
}

void GameManager::makeSingleton() {
  // The qualified name is needed, since inside the class the plain name finds this member, which
  // takes no arguments.
  haul::makeSingleton(*this, intance);
}

void GameManager::awake() {
  makeSingleton();
  // An object that is on its way out after the singleton step must not go on to initialise
  // analytics.
  if (isPendingDestroy()) return;
  engine().initialiseAnalytics();
}

namespace {
void setText(const Handle<SceneObject>& o, const std::string& text) {
  if (SceneObject* so = o.get())
    if (Text* t = so->getComponent<Text>()) t->text = text;
}
}  // namespace

void GameManager::start() {
  // The search result replaces whatever the field held before, and update does no run-state work
  // while it is null.
  player = scene().findObjectOfType<PlayerController>();
  for (auto* b : {soundONBTN.get(), soundOFFBTN.get()})
    if (b)
      if (Button* btn = b->getComponent<Button>())
        btn->addListener([] {
          // Both buttons share this toggle. It captures nothing and looks the sound manager up at
          // each click, so it does not depend on this component staying alive.
          if (SoundManager* sm = SoundManager::instance.get()) sm->SoundOnOff();
        });
  setText(LvlTxt, std::to_string(store().getInt(keys::Level)));
}

// Takes a fraction, not a percentage: update passes 0.5 for a stored power of 50. The component
// type is written with its namespace because the Slider field hides it here.
void GameManager::LevelSliderFill(float fillAmount) {
  if (SceneObject* s = Slider.get())
    if (haul::Slider* sl = s->getComponent<haul::Slider>()) sl->value = fillAmount;
}

bool pointerOverUnmarkedUI(Component& from) {
  Engine& e = from.engine();
  return e.ui().anyHitWithout(e.input().pointerPosition(), IgnoreGameUI::staticType());
}

bool GameManager::ignoreUI() {
  return pointerOverUnmarkedUI(*this);
}

// The flag flips even when allBTN is not set, so it counts presses rather than mirroring the
// panel.
void GameManager::settingShow() {
  buttonSettingBo = !buttonSettingBo;
  if (SceneObject* a = allBTN.get()) a->setActive(buttonSettingBo);
}

// Applies no upper limit itself; update cuts the value back on a later pass, so 80 becomes 115 and
// then 100.
void GameManager::addPower() {
  store().setFloat(keys::Power, store().getFloat(keys::Power) + 35.0f);
}

void GameManager::update() {
  using S = PlayerController::PlayerState;
  // With a VaccineCount below 1 the gauge is left at its last value.
  if (store().getInt(vaccineCount_) >= 1) LevelSliderFill(store().getFloat(power_) / 100.0f);
  // Exactly 100 does not count as over the limit, so GetPower2000 is hidden only when a gain went
  // past it.
  if (store().getFloat(power_) > 100.0f) {
    store().setFloat(power_, 100.0f);
    if (SceneObject* g = GetPower2000.get()) g->setActive(false);
  }
  PlayerController* p = player.get();
  // The gauge work stands above this return, so it also runs in a scene without a player.
  if (!p) return;
  bool began = input().touchBegan();
  // A tap on an unmarked interface element must not start the run, so the pointer is tested before
  // the state changes.
  if (began && !ignoreUI() && p->playerstate == S::Prepare) {
    p->playerstate = S::Playing;
    if (SceneObject* h = HomeUI.get()) h->setActive(false);
  } else if (began && p->playerstate == S::Playing && !ignoreUI()) {
    // The loading area starts the run without a tap; the start panel
    // ("hold to drive") then goes when the player first holds to drive.
    if (SceneObject* h = HomeUI.get()) h->setActive(false);
  }
  if (p->playerstate == S::Died) {
    if (ViewrigSwitcher* v = ViewrigSwitcher::intance.get()) v->SwitchPriority(true);
    startRoutine(waitGameOverUI());
    if (began) {
      // Leaving Died before the reload keeps this branch from running again on the next frame if
      // the scene is still there.
      p->playerstate = S::Prepare;
      if (LevelSpawner* ls = scene().findObjectOfType<LevelSpawner>()) ls->CurrentLevel();
    }
  }
  if (p->playerstate == S::Finish) {
    if (ViewrigSwitcher* v = ViewrigSwitcher::intance.get()) v->SwitchPriority(true);
    startRoutine(waitFinishUI());
  }
  if (p->playerstate == S::Final) {
    // Unlike the two states above, this one shows its panel without a delay and leaves the camera
    // as it is.
    if (SceneObject* f = finalUI.get()) f->setActive(true);
    if (began) {
      p->playerstate = S::Prepare;
      if (LevelSpawner* ls = scene().findObjectOfType<LevelSpawner>()) ls->CurrentLevel();
    }
  }
}

Routine GameManager::waitGameOverUI() {
  co_await WaitSeconds{3.5f};
  if (SceneObject* g = gameOverUI.get()) g->setActive(true);
  // The player is resolved after the wait because it may have gone in the meantime; without one
  // the label reads CRASHED.
  PlayerController* p = player.get();
  setText(gameOverReasonTxt, p && p->caughtSpeeding ? "TOO FAST" : "CRASHED");
}

Routine GameManager::waitFinishUI() {
  co_await WaitSeconds{1.5f};
  if (SceneObject* f = finishUI.get()) f->setActive(true);
  // The store is read after the wait, so the labels show amounts written during those 1.5 s as
  // well.
  setText(TotalTxt, std::to_string(store().getInt(keys::TotalScore)));
  setText(ScoreTxt, std::to_string(store().getInt(keys::FinishScore)));
  setText(LevelTxt, "Level " + std::to_string(store().getInt(keys::Level)));
  setText(Multiply3xTxt, std::to_string(store().getInt(keys::FinishScore3X)));
}

}  // namespace haul
