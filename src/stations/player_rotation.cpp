// The walker's stick visibility, movement and facing.
#include "stations/player_rotation.h"

#include "core/keys.h"
#include "core/player_controller.h"
#include "core/text_format.h"
#include "platform/animation/animator.h"
#include "platform/object/scene.h"
#include "platform/physics/character_mover.h"
#include "stations/joy_stick.h"

namespace haul {

namespace {

// Walks and turns the character from the stick's vector while the run is playing. start resolves
// the player controller and the mover; update then reads the player's state each frame to hide the
// stick, or to show it and move. The check reports a missing mover, a wrong tag or a negative
// speed when the component is loaded.
void checkPlayerRotation(const PlayerRotation& w, CheckContext& ctx) {
  if (!w.controller && !w.object().getComponent<CharacterMover>())
    ctx.problem("controller", "the walker needs a character mover (set here or on its own object)");
  if (!w.object().compareTag(tags::Player))
    ctx.problem("", std::string("the walker must bear the tag \"") + tags::Player +
                        "\": the unlock points know it by that tag (it bears \"" + w.object().tag() + "\")");
  if (w.speed < 0) ctx.problem("speed", "a walking speed cannot be negative (it is " + shortestFloat(w.speed) + ")");
}

}  // namespace

HAUL_REGISTER_COMPONENT(PlayerRotation)
void PlayerRotation::describe(TypeBuilder<PlayerRotation>& t) {
  t.field("joyStick", &PlayerRotation::joyStick)
      .field("controller", &PlayerRotation::controller)
      .field("speed", &PlayerRotation::speed)
      .field("anim", &PlayerRotation::anim)
      .field("whatIsPlatform", &PlayerRotation::whatIsPlatform)
      .field("perceptionPoint", &PlayerRotation::perceptionPoint)
      .field("perceptionRadius", &PlayerRotation::perceptionRadius)
      .field("itemPositions", &PlayerRotation::itemPositions)
      .field("HoldPoint", &PlayerRotation::HoldPoint)
      .field("capasityText", &PlayerRotation::capasityText)
      .field("holdCapsity", &PlayerRotation::holdCapsity)
      .field("itemHoldingNo", &PlayerRotation::itemHoldingNo)
      .field("gravity", &PlayerRotation::gravity)
      .field("velocity", &PlayerRotation::velocity)
      .check(&checkPlayerRotation);
}

void PlayerRotation::start() {
  player = scene().findObjectOfType<PlayerController>();
  // An authored mover wins; the lookup fills only an unset handle. These are the two places the
  // check accepts.
  if (!controller) controller = getComponent<CharacterMover>();
}

void PlayerRotation::update() {
  using S = PlayerController::PlayerState;
  PlayerController* p = player.get();
  if (!p) return;
  JoyStick* stick = joyStick.get();
  // States other than Prepare and Playing change nothing, so the stick keeps its last visibility.
  if (p->playerstate == S::Prepare) {
    if (stick) stick->object().setActive(false);
  } else if (p->playerstate == S::Playing) {
    if (!stick) return;
    stick->object().setActive(true);
    // No gravity: the walker keeps the height it has.
    Vec3 move = stick->moveVector;
    // Frame time turns speed into a rate per second: a vector of length 1 at speed 4 asks for 0.08
    // in a 0.02 s frame.
    if (CharacterMover* m = controller.get()) m->move(move * speed * deltaTime());
    // A zero vector gives no direction to look along, so the last facing stays. In a 0.02 s frame
    // the slerp factor is 0.02 * 20 = 0.4.
    if (move != Vec3::zero())
      node().setRotation(slerp(node().rotation(), Quat::lookRotation(move), deltaTime() * kTurnRate));
  }
}

}  // namespace haul
