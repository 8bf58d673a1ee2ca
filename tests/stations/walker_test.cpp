// The walker and its stick on a small scene built in code: the hidden stick
// while the run is prepared, the start tap, walking at full speed in the
// stick's direction, turning, frozen states and the walk / carry animations.
#include <cmath>

#include "core/game_manager.h"
#include "core/player_controller.h"
#include "platform/animation/animator.h"
#include "platform/physics/character_mover.h"
#include "platform/ui/ui_components.h"
#include "stations/joy_stick.h"
#include "stations/player_rotation.h"
#include "support/game_fixture.h"

namespace haul::testing {
using S = PlayerController::PlayerState;
namespace {

// Each test drives the stick through the engine's pointer input and reads the result off the
// walker: the pointer sets the move vector, PlayerRotation turns and walks the object by it, and
// the player's state decides whether that happens. The pointer helpers run a frame themselves, so
// their change is processed on return.
class Walker : public ::testing::Test {
 protected:
  // canvas
  //   stick  the lower half of the screen (y 0..960), JoyStick
  //     pad / knob  round images
  // player   PlayerController
  // walker   tagged "Player" at (0, 1, 0): CharacterMover, Animator, PlayerRotation (speed 2)
  void SetUp() override {
    registerGameComponents();
    engine.log().setQuiet(true);
    engine.setActiveScene(std::make_unique<Scene>(engine, "walk", 1));
    Scene& s = scene();
    SceneObject& canvas = s.createObject("canvas");
    canvas.addComponent<Canvas>();
    SceneObject& so = element("stick", canvas, {540, 480}, 1080, 960);
    stick = &so.addComponent<JoyStick>();
    SceneObject& pad = element("pad", so, {540, 480}, 240, 240);
    pad.addComponent<Image>().round = true;
    SceneObject& knob = element("knob", pad, {540, 480}, 100, 100);
    knob.addComponent<Image>().round = true;
    stick->pad = &pad;
    stick->knob = &knob;
    player = &s.createObject("player").addComponent<PlayerController>();
    walker = &s.createObject("walker");
    walker->setTag("Player");
    walker->node().setPosition({0, 1, 0});
    walker->addComponent<CharacterMover>();
    anim = &walker->addComponent<Animator>();
    rotation = &walker->addComponent<PlayerRotation>();
    rotation->joyStick = stick;
    rotation->anim = anim;
    rotation->speed = 2;
  }
  Scene& scene() { return *engine.activeScene(); }
  // The centre is in canvas coordinates even for nested elements, so pad and knob, given the
  // stick's centre, coincide with it.
  SceneObject& element(const std::string& name, SceneObject& parent, Vec2 centre, float w, float h) {
    SceneObject& o = scene().createObject(name);
    o.node().setParent(&parent.node());
    o.node().setPosition({centre.x, centre.y, 0});
    RectNode& r = o.addComponent<RectNode>();
    r.width = w;
    r.height = h;
    return o;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.0f / 60);
  }
  // The press point becomes the origin of the deflection: after a press at (300, 300), a move to
  // (200, 300) reads as straight left, although the pad was built at (540, 480).
  void down(Vec2 p) {
    engine.input().setPointerPosition(p);
    engine.input().setPointerDown(true);
    frames(1);
  }
  void move(Vec2 p) {
    engine.input().setPointerPosition(p);
    frames(1);
  }
  void up() {
    engine.input().setPointerDown(false);
    frames(1);
  }
  // Sets the state directly, without a start tap. Call it before down(): a press that began while
  // the stick was hidden does not become a drag.
  void play() {
    player->playerstate = S::Playing;
    frames(2);  // the stick is shown, then starts
  }
  Vec3 pos() const { return walker->node().position(); }

  Store store;
  Engine engine{EngineConfig{}, store};
  JoyStick* stick = nullptr;
  PlayerController* player = nullptr;
  SceneObject* walker = nullptr;
  Animator* anim = nullptr;
  PlayerRotation* rotation = nullptr;
};

// Nothing here sets the state, so the player's initial one applies and the first frame already
// hides the stick from the 100-pixel drag that follows.
TEST_F(Walker, WhilePreparedTheStickIsHiddenAndTheWalkerStays) {
  frames(1);
  EXPECT_FALSE(stick->object().activeSelf());
  down({300, 300});
  move({400, 300});
  frames(10);
  up();
  EXPECT_EQ(pos(), Vec3(0, 1, 0));
  EXPECT_EQ(stick->moveVector, Vec3::zero());
}

// Only this test adds a GameManager, since the tap itself has to change the state. The finger
// stays down through the move, so a drag needs a release and a second press.
TEST_F(Walker, TheStartingTapShowsTheStickWithoutStartingADrag) {
  GameManager& gm = scene().createObject("game").addComponent<GameManager>();
  gm.player = player;
  frames(1);
  down({300, 300});
  EXPECT_EQ(player->playerstate, S::Playing);
  move({400, 300});
  frames(5);
  EXPECT_TRUE(stick->object().activeSelf());
  EXPECT_FALSE(stick->isDragging()) << "the tap began before the stick was there";
  EXPECT_EQ(pos(), Vec3(0, 1, 0));
  up();
  down({300, 300});
  EXPECT_TRUE(stick->isDragging());
  up();
}

TEST_F(Walker, WalksAtFullSpeedInTheStickDirectionHoweverFarItIsPushed) {
  play();
  for (float push : {20.0f, 60.0f, 400.0f}) {  // a sixth of the radius, half, far beyond
    SCOPED_TRACE(push);
    down({300, 300});
    // The push goes on both axes, so the finger travels 1.41 times as far: 20 gives about 28
    // pixels. Each length must yield the same unit vector, with screen y mapped to world z.
    move({300 + push, 300 + push});
    EXPECT_NEAR(length(stick->moveVector), 1.0f, 1e-6f);
    EXPECT_NEAR(stick->moveVector.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(stick->moveVector.y, 0.0f);
    EXPECT_NEAR(stick->moveVector.z, std::sqrt(0.5f), 1e-6f);
    // Sampled after the first moving frame, so exactly 30 steps count: 30 / 60 * 2 = 1 unit along
    // the diagonal, 0.707 on each axis.
    Vec3 from = pos();
    frames(30);  // held still: half a second at speed 2
    Vec3 d = pos() - from;
    EXPECT_NEAR(d.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(d.z, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f) << "no gravity";
    Vec3 f = walker->node().forward();
    EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-3f) << "faces where it walks";
    EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-3f);
    up();
    EXPECT_EQ(stick->moveVector, Vec3::zero());
    Vec3 stopped = pos();
    frames(10);
    EXPECT_EQ(pos(), stopped);
  }
}

TEST_F(Walker, TurningIsASlerpOfFrameTimeTimesTwenty) {
  play();
  down({300, 300});
  // This must stay a single moving frame, because the expected turn is one step from the identity:
  // 20 / 60 is a third of the 90 degrees, about 30. Another frame would turn the walker further.
  move({200, 300});  // straight left
  Quat expected = slerp(Quat::identity(), Quat::lookRotation({-1, 0, 0}), (1.0f / 60) * 20);
  EXPECT_NEAR(angleBetween(walker->node().rotation(), expected), 0.0f, 0.2f);
  up();
}

TEST_F(Walker, OtherStatesFreezeTheWalkerAndKeepTheStickUntilPrepared) {
  play();
  down({300, 300});
  move({400, 300});
  player->playerstate = S::Died;
  frames(1);
  Vec3 at = pos();
  move({400, 400});
  frames(10);
  EXPECT_EQ(pos(), at);
  EXPECT_TRUE(stick->object().activeSelf());
  // The finger is still down here, so the cleared vector comes from hiding the stick and not from
  // a release.
  player->playerstate = S::Prepare;
  frames(1);
  EXPECT_FALSE(stick->object().activeSelf());
  EXPECT_EQ(stick->moveVector, Vec3::zero()) << "hiding the stick ends the drag";
  up();
}

TEST_F(Walker, WalkAndCarryAnimationsFollowTheDragAndTheRelease) {
  struct Case {
    bool isHold;
    std::map<std::string, bool> dragged, released;
  } cases[] = {
      {false, {{"isWalk", true}}, {{"isWalk", false}}},
      {true, {{"isIdleTrans", false}, {"isTransport", true}}, {{"isIdleTrans", true}, {"isTransport", false}}},
  };
  play();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.isHold);
    // Flags left by the previous case would break the comparison, which covers the whole map and
    // so also fails on an extra flag.
    anim->bools_.clear();
    player->isHold = c.isHold;
    down({300, 300});
    EXPECT_TRUE(anim->bools().empty()) << "going down alone changes nothing";
    move({300, 360});
    EXPECT_EQ(anim->bools(), c.dragged);
    up();
    EXPECT_EQ(anim->bools(), c.released);
  }
}

TEST_F(Walker, ASmallDeflectionOrAStateOtherThanPlayingLeavesTheAnimationsAlone) {
  // Without a dead zone even 4 pixels produce a move vector, so the empty flags below come from
  // the animation's own threshold.
  stick->deadZone = 0;
  play();
  down({300, 300});
  move({304, 300});  // 4 / 120: under the walk threshold, yet a full-length move vector
  EXPECT_NEAR(stick->moveVector.x, 1.0f, 1e-6f);
  EXPECT_TRUE(anim->bools().empty());
  up();
  // The release above wrote its reset flag, so the map is emptied again. The state then changes
  // before the move, so no deflected frame runs while playing.
  anim->bools_.clear();
  down({300, 300});
  player->playerstate = S::Died;
  move({400, 300});
  EXPECT_TRUE(anim->bools().empty());
  up();
  EXPECT_EQ(anim->bools(), (std::map<std::string, bool>{{"isWalk", false}})) << "the release always resets";
}

}  // namespace
}  // namespace haul::testing
