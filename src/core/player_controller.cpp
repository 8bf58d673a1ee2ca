// Run states, and the truck's behaviour along its road.
#include "core/player_controller.h"

#include <cmath>

#include "core/check_rules.h"
#include "core/game_manager.h"
#include "core/keys.h"
#include "core/load_scene.h"
#include "core/path_follower.h"
#include "core/pose_if_changed.h"
#include "core/radar_value.h"
#include "core/saturating.h"
#include "core/score_manager.h"
#include "core/text_format.h"
#include "platform/input/input.h"
#include "platform/object/scene.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/shape.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/store.h"
#include "platform/tween/tween_service.h"
#include "platform/ui/ui_components.h"
#include "platform/util/log.h"

namespace haul {
namespace {

constexpr int kStartCargoCount = 12;
// The truck's forward speed while playing stays within these (m/s).
constexpr float kMaxForwardSpeed = 25, kMinForwardSpeed = 3;
// Swiping in the finish area: the truck stays within kFinishHalfWidth of the
// road's middle; a swipe moves it by its pixels (at most kMaxSwipe per frame)
// times kSwipeFactor per second.
constexpr float kFinishHalfWidth = 1.6f;
constexpr float kMaxSwipe = 60, kSwipeFactor = 0.2f;

// On the truck (the controller beside its PathFollower): a crash holds its
// stack and balance bodies still and spills the boxes on the stack, and the
// speed read-out is a text label. The idle road's controller has none.
void checkPlayerController(const PlayerController& p, CheckContext& ctx) {
  using namespace checks;
  carries<Text>(ctx, "mValue", p.mValue);
  if (!p.getComponent<PathFollower>()) return;
  requiredWith<PhysicsBody>(ctx, "CargoPoint", p.CargoPoint, "the truck's stack, held still after a crash");
  carries<PhysicsBody>(ctx, "StackBalance", p.StackBalance);
}

}  // namespace

HAUL_REGISTER_COMPONENT(PlayerController)
void PlayerController::describe(TypeBuilder<PlayerController>& t) {
  t.enumField("playerstate", &PlayerController::playerstate,
              {"Prepare", "Playing", "Died", "PreFinish", "AfterFinish", "Finish", "Final", "Ads"})
      .enumField("stageLevel", &PlayerController::stageLevel, {"Level01", "Level02", "Level03", "Level04", "Level05"})
      .field("cargoCount", &PlayerController::cargoCount)
      .field("vMil", &PlayerController::vMil)
      .field("mValue", &PlayerController::mValue)
      .field("CargoPoint", &PlayerController::CargoPoint)
      .field("StackBalance", &PlayerController::StackBalance)
      .field("isHold", &PlayerController::isHold)
      .check(&checkPlayerController);
}

void PlayerController::start() {
  rb = getComponent<PhysicsBody>();
  pathFollower = getComponent<PathFollower>();
  // Every level starts without a result: a finish panel never shows the last run's numbers.
  store().setInt(keys::FinishScore, 0);
  store().setInt(keys::FinishScore3X, 0);
  store().setInt(keys::Profit, 0);
  cargoCount = kStartCargoCount;
}

void PlayerController::fixedUpdate() {
  // The read-out follows the truck in every state, so a truck held at the
  // store or stopped by a crash reads 0, not its last speed while playing.
  if (SceneObject* m = mValue.get())
    if (Text* t = m->getComponent<Text>()) setDecimalText(t->text, static_cast<int>(vMil));
  if (playerstate != PlayerState::Playing) return;
  if (PhysicsBody* body = rb.get()) {
    Vec3 v = body->velocity();
    if (v.z > kMaxForwardSpeed) v.z = kMaxForwardSpeed;
    if (v.z < kMinForwardSpeed) v.z = kMinForwardSpeed;
    body->setVelocity(v);
  }
}

void PlayerController::update() {
  // The speed reading follows the path speed: one unit is one metre.
  if (PathFollower* f = pathFollower.get()) vMil = f->speed() * kMphPerMetrePerSecond;

  if (playerstate == PlayerState::PreFinish && input().touchCount() > 0) {
    // Held inside the road (mostly where it already is: no write then).
    Vec3 p = node().position();
    if (p.x > kFinishHalfWidth) p.x = kFinishHalfWidth;
    if (p.x < -kFinishHalfWidth) p.x = -kFinishHalfWidth;
    setPositionIfChanged(node(), p);
    const Touch& t = input().getTouch(0);
    if (t.phase == TouchPhase::Moved && p.x >= -kFinishHalfWidth && p.x <= kFinishHalfWidth) {
      p.x += clamp(t.deltaPosition.x, -kMaxSwipe, kMaxSwipe) * kSwipeFactor * deltaTime();
      setPositionIfChanged(node(), p);
    }
  }
  if (isRunOver()) {
    if (GameManager* gm = GameManager::intance.get())
      if (SceneObject* song = gm->backSong.get()) song->setActive(false);
    if (PhysicsBody* body = rb.get()) body->setVelocity(Vec3::zero());
    if (PathFollower* f = pathFollower.get()) f->setSpeed(0);
    if (!truckTweensKilled_) killTruckTweens();
    truckTweensKilled_ = true;
  } else {
    truckTweensKilled_ = false;
  }
}

void PlayerController::onDestroy() {
  killTruckTweens();
}

void PlayerController::killTruckTweens() {
  if (!pathFollower && !rb) return;  // not a truck
  TweenService& tw = tweens();
  tw.kill(object());
  for (Node* ch : node().children()) tw.kill(ch->object());
}

void PlayerController::onTriggerEnter(Shape& other) {
  SceneObject& o = other.object();
  if (o.compareTag(tags::FinishAreaEnter)) {
    if (PathFollower* f = scene().findObjectOfType<PathFollower>()) f->setSpeed(30);
    playerstate = PlayerState::PreFinish;
    store().setInt(keys::LevelScore, store().getInt(keys::VaccineCount));
  } else if (o.compareTag(tags::MoneyBale)) {
    log().debug("degdi");
    if (ScoreManager* sm = ScoreManager::intance.get()) sm->inreaseMoney(10);
    o.setActive(false);
  } else if (o.compareTag(tags::RadarStart)) {
    int mph = static_cast<int>(vMil);
    if (WorldText* sign = o.getComponentInChildren<WorldText>()) sign->text = std::to_string(mph) + "mph";
    if (RadarValue* radar = o.getComponent<RadarValue>(); radar && radar->Limit < mph) startRoutine(dieAfter(0.8f));
  } else if (o.compareTag(tags::brickWallCol)) {
    startRoutine(finishAfter(0.2f));
  } else if (o.compareTag(tags::SellWall)) {
    int value = 0;
    if (WallValue* w = o.getComponent<WallValue>()) value = w->Value;
    store().setInt(keys::Profit, saturatingAdd(store().getInt(keys::Profit), saturatingMul(value, cargoCount)));
    for (SceneObject* c : std::vector<SceneObject*>(scene().findWithTag(tags::Cargo))) scene().destroy(*c);
    cargoCount = 0;
  } else if (o.compareTag(tags::Truck)) {
    if (LoadScene* ls = LoadScene::intance.get()) ls->LoadNextScene();
  }
}

Routine PlayerController::dieAfter(float seconds) {
  co_await WaitSeconds{seconds};
  if (playerstate != PlayerState::Died) caughtSpeeding = true;
  playerstate = PlayerState::Died;
}

Routine PlayerController::finishAfter(float seconds) {
  co_await WaitSeconds{seconds};
  playerstate = PlayerState::Finish;
}

}  // namespace haul
