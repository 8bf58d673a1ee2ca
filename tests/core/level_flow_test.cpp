// The level flow on the real level scene: start tap through the interface
// test, crash and game-over panel, final replay, finish panel, settings,
// sound buttons and power.
#include "core/game_manager.h"
#include "core/level_spawner.h"
#include "core/load_scene.h"
#include "core/player_controller.h"
#include "core/score_manager.h"
#include "core/sound_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/camera/virtual_camera.h"
#include "platform/ui/ui_components.h"
#include "support/game_fixture.h"

namespace haul::testing {
using S = PlayerController::PlayerState;
namespace {

// Each test starts straight in build index 1, without the launch scene, and has one frame behind
// it, so the run is waiting in Prepare.
class LevelFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stored before the load, because the scene's labels and its reload both go by this value.
    g.store().setInt("Level", 1);
    g.load(1);
    g.frame();
  }
  // Looked up afresh on every call: a reload destroys the old controller, so a reference kept
  // across one would dangle.
  PlayerController& player() { return *g.scene().findObjectOfType<PlayerController>(); }
  GameFixture g{"delivery"};
};

TEST_F(LevelFlow, TapOnAButtonDoesNotStartButTapElsewhereDoes) {
  g.press("hud/settingsButton");
  EXPECT_EQ(player().playerstate, S::Prepare);
  EXPECT_TRUE(g.find("hud/settingsPanel")->activeInHierarchy()) << "the button itself still works";
  // The button toggles the panel, so a second press closes it and still leaves the run unstarted.
  g.press("hud/settingsButton");
  EXPECT_FALSE(g.find("hud/settingsPanel")->activeInHierarchy());

  // The start panel carries IgnoreGameUI, so a tap on it starts the run.
  g.tap(540, 760);
  EXPECT_EQ(player().playerstate, S::Playing);
  EXPECT_FALSE(g.find("hud/homePanel")->activeInHierarchy());
}

TEST_F(LevelFlow, CrashShowsGameOverAfterThreeAndAHalfSecondsAndATapReloads) {
  player().playerstate = S::Died;
  double died = g.engine->time();
  g.runUntil(died + 3.4);
  EXPECT_FALSE(g.find("hud/gameOverPanel")->activeInHierarchy());
  g.runUntil(died + 3.55);
  EXPECT_TRUE(g.find("hud/gameOverPanel")->activeInHierarchy());
  EXPECT_EQ(g.get<VirtualCamera>("vcam2")->priority, 1);
  EXPECT_EQ(g.get<VirtualCamera>("vcam1")->priority, 0);

  // The truck of the loaded scene: a reload replaces it with a new one.
  Handle<SceneObject> old = g.find("truck");
  // The handle turns empty once its object is destroyed. It must be filled here, or the later
  // check would also pass for a truck that was never found.
  ASSERT_TRUE(old);
  g.tap(540, 1400);
  EXPECT_FALSE(old) << "the level scene was reloaded";
  EXPECT_EQ(g.engine->scenes().activeIndex(), 1);
  EXPECT_EQ(player().playerstate, S::Prepare);
  EXPECT_EQ(g.store().getInt("Level"), 1);
}

// Three frames after the crash the panel is still far off, yet a press reloads. Unlike in Prepare,
// being on a button does not hold the tap back.
TEST_F(LevelFlow, CrashReloadsAtOnceEvenOnAButtonBeforeThePanel) {
  player().playerstate = S::Died;
  g.frames(3);
  Handle<SceneObject> old = g.find("truck");
  ASSERT_TRUE(old);
  g.press("hud/settingsButton");
  EXPECT_FALSE(old);
  // The empty handle only proves that the old truck went; this proves that a new one took its
  // place.
  ASSERT_TRUE(g.find("truck"));
  EXPECT_EQ(g.engine->scenes().activeIndex(), 1);
  EXPECT_EQ(player().playerstate, S::Prepare);
}

// One frame is enough here, whereas the Finish and Died panels wait 1.5 s and 3.5 s.
TEST_F(LevelFlow, FinalShowsItsPanelAndATapReplaysTheLevel) {
  player().playerstate = S::Final;
  g.frame();
  EXPECT_TRUE(g.find("hud/finalPanel")->activeInHierarchy());
  Handle<SceneObject> old = g.find("truck");
  ASSERT_TRUE(old);
  g.tap(540, 1400);
  EXPECT_FALSE(old);
  ASSERT_TRUE(g.find("truck"));
  EXPECT_EQ(player().playerstate, S::Prepare);
  EXPECT_EQ(g.engine->scenes().activeName(), "delivery_level1");
}

TEST_F(LevelFlow, FinishPanelFollowsTheStoredValuesFrameByFrame) {
  // No finish line is crossed in this test, so the score and its triple (3 x 120 = 360) are stored
  // by hand.
  g.store().setInt("FinishScore", 120);
  g.store().setInt("FinishScore3X", 360);
  g.store().setInt("TotalScore", 40);
  player().playerstate = S::Finish;
  double t0 = g.engine->time();
  g.runUntil(t0 + 1.45);
  EXPECT_FALSE(g.find("hud/finishPanel")->activeInHierarchy());
  g.runUntil(t0 + 1.55);
  EXPECT_TRUE(g.find("hud/finishPanel")->activeInHierarchy());
  EXPECT_EQ(g.get<Text>("hud/finishScore")->text, "120");
  EXPECT_EQ(g.get<Text>("hud/finish3x")->text, "360");
  EXPECT_EQ(g.get<Text>("hud/finishTotal")->text, "40");
  EXPECT_EQ(g.get<Text>("hud/finishLevel")->text, "Level 1");
  // The open panel reads the store again each frame, so a falling reward shows at every step, down
  // to a plain "0".
  for (int v : {260, 160, 0}) {
    g.store().setInt("FinishScore3X", v);
    g.frame();
    EXPECT_EQ(g.get<Text>("hud/finish3x")->text, std::to_string(v));
  }
}

TEST_F(LevelFlow, PowerIsCappedAtAHundredAndHidesTheOffer) {
  // Shown by hand first, so that finding it hidden at the end means something.
  g.find("hud/powerOffer")->setActive(true);
  g.store().setFloat("Power", 90);
  g.scene().findObjectOfType<GameManager>()->addPower();
  // The call itself does not cap: 90 becomes 125 in the store, and the next frame cuts it to 100.
  EXPECT_FLOAT_EQ(g.store().getFloat("Power"), 125);
  g.frame();
  EXPECT_FLOAT_EQ(g.store().getFloat("Power"), 100);
  EXPECT_FALSE(g.find("hud/powerOffer")->activeInHierarchy());
}

TEST_F(LevelFlow, SoundButtonsToggleTheEffects) {
  SoundManager* sm = SoundManager::instance.get();
  ASSERT_TRUE(sm);
  g.press("hud/settingsButton");
  // Empties the queue of earlier sounds, so the count below covers just the two effects.
  g.engine->audio().drain();
  sm->playSoundFX(sm->audio5, 0.5f);
  sm->playSoundFX(sm->audio6, 0.5f);
  EXPECT_EQ(g.engine->audio().drain().size(), 2u) << "two effects in one frame both play";
  g.press("hud/soundOff");
  EXPECT_FALSE(sm->sound);
  sm->playSoundFX(sm->audio5, 0.5f);
  EXPECT_EQ(g.engine->audio().drain().size(), 0u);
  g.press("hud/soundOn");
  EXPECT_TRUE(sm->sound);
}

TEST_F(LevelFlow, LevelLabelShowsTheStoredLevel) {
  EXPECT_EQ(g.get<Text>("hud/LvlTxt")->text, "1");
}

// The panel shows before any frame runs, while the stored level and the scene change only about 2
// s later.
TEST_F(LevelFlow, NextLevelShowsLoadingThenRaisesTheLevelAndLoadsIt) {
  g.scene().findObjectOfType<LevelSpawner>()->NextLevel();
  double t0 = g.engine->time();
  EXPECT_TRUE(g.find("hud/loadingPanel")->activeInHierarchy());
  g.runUntil(t0 + 1.9);
  EXPECT_EQ(g.store().getInt("Level"), 1);
  g.runUntil(t0 + 2.2);
  EXPECT_EQ(g.store().getInt("Level"), 2);
  EXPECT_EQ(g.engine->scenes().activeIndex(), 2);
}

TEST_F(LevelFlow, ResetLevelWipesTheStoreAndReturnsToLevelOne) {
  g.store().setInt("Money", 777);
  g.store().setInt("Level", 2);
  g.scene().findObjectOfType<LevelSpawner>()->ResetLevel();
  // Checked before the next frame, since the reloaded scene writes Level again.
  EXPECT_TRUE(g.store().all().empty());
  g.frame();
  EXPECT_EQ(g.engine->scenes().activeIndex(), 1);
  EXPECT_EQ(g.store().getInt("Level"), 1) << "the level spawner stores 1 again";
}

TEST_F(LevelFlow, SecondScoreManagerRemovesItsOwnObject) {
  SceneObject& extra = g.scene().createObject("extraScore");
  extra.addComponent<ScoreManager>();
  g.frame();
  // Searched by name, because the reference to the extra object is no longer valid after the frame
  // that deleted it.
  EXPECT_EQ(g.scene().findByName("extraScore"), nullptr);
  EXPECT_TRUE(ScoreManager::intance);
}

}  // namespace
}  // namespace haul::testing
