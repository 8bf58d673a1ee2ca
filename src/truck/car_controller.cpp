// Throttle accumulator with its 0.2 s / modulo 1 s step cadence.
#include "truck/car_controller.h"

#include <cmath>

#include "core/check_rules.h"
#include "core/game_manager.h"
#include "core/keys.h"
#include "core/path_follower.h"
#include "core/player_controller.h"
#include "core/sound_manager.h"
#include "platform/input/input.h"
#include "platform/object/scene.h"
#include "platform/physics/physics_wheel.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/store.h"

namespace haul {
namespace {

// The throttle: a step every kThrottleStep seconds of holding (or lifting),
// the timer then kept modulo kThrottleWrap.
constexpr float kThrottleStep = 0.2f;
constexpr float kThrottleWrap = 1.0f;
constexpr float kMaxBreakForce = 5000;
constexpr float kBreakForcePerSpeed = 200;  // breakForce 5000 drives at 25 m/s
constexpr float kBrakeStep = 350;           // breakForce lost per step with the finger lifted
constexpr float kThrottleStepUp = 150;      // breakForce gained per step while holding
constexpr float kFillStep = 0.008f;         // the gauge's change per step
constexpr float kMaxSteerAngle = 15;        // degrees, from the swipe's pixels per frame
constexpr float kBrakeSoundVolume = 0.4f;
constexpr float kBrakeSoundLock = 1.0f;  // seconds before the brake sound may play again

// The truck steers its two front wheels and copies all four wheel poses onto
// their models; it drives the path speed of the follower on its object.
void checkCarController(const CarController& c, CheckContext& ctx) {
  using checks::required;
  required(ctx, "frontLeftWheelCollider", c.frontLeftWheelCollider, "the front left physics wheel");
  required(ctx, "frontRightWheelCollider", c.frontRightWheelCollider, "the front right physics wheel");
  required(ctx, "rearLeftWheelCollider", c.rearLeftWheelCollider, "the rear left physics wheel");
  required(ctx, "rearRightWheelCollider", c.rearRightWheelCollider, "the rear right physics wheel");
  required(ctx, "frontLeftWheelTransform", c.frontLeftWheelTransform, "the front left wheel's model");
  required(ctx, "frontRightWheeTransform", c.frontRightWheeTransform, "the front right wheel's model");
  required(ctx, "rearLeftWheelTransform", c.rearLeftWheelTransform, "the rear left wheel's model");
  required(ctx, "rearRightWheelTransform", c.rearRightWheelTransform, "the rear right wheel's model");
  checks::ownObjectCarries<PathFollower>(c, ctx, "the throttle sets its path speed");
}

}  // namespace

HAUL_REGISTER_COMPONENT(CarController)
void CarController::describe(TypeBuilder<CarController>& t) {
  t.field("breakForce", &CarController::breakForce)
      .field("elapsed", &CarController::elapsed)
      .field("currentSteerAngle", &CarController::currentSteerAngle)
      .field("frontLeftWheelCollider", &CarController::frontLeftWheelCollider)
      .field("frontRightWheelCollider", &CarController::frontRightWheelCollider)
      .field("rearLeftWheelCollider", &CarController::rearLeftWheelCollider)
      .field("rearRightWheelCollider", &CarController::rearRightWheelCollider)
      .field("frontLeftWheelTransform", &CarController::frontLeftWheelTransform)
      .field("frontRightWheeTransform", &CarController::frontRightWheeTransform)
      .field("rearLeftWheelTransform", &CarController::rearLeftWheelTransform)
      .field("rearRightWheelTransform", &CarController::rearRightWheelTransform)
      .check(&checkCarController);
}

void copyWheelPose(PhysicsWheel* wheel, SceneObject* model) {
  if (!wheel || !model) return;
  Vec3 p;
  Quat r;
  wheel->worldPose(p, r);
  // One write of both (the same values as setPosition then setRotation):
  // the parent's pose is looked at once, and a model already in place
  // keeps its change stamp.
  model->node().setWorldPose(p, r);
}

void CarController::start() {
  player = scene().findObjectOfType<PlayerController>();
  pathFollower = getComponent<PathFollower>();
  store().setFloat(fill_, 0);
}

void CarController::fixedUpdate() {
  if (PhysicsWheel* w = frontLeftWheelCollider.get()) w->steerAngle = currentSteerAngle;
  if (PhysicsWheel* w = frontRightWheelCollider.get()) w->steerAngle = currentSteerAngle;
}

void CarController::setLamps(Color c) {
  for (SceneObject* lamp : scene().findWithTag(tags::breakeLamp))
    if (MeshRenderer* m = lamp->getComponent<MeshRenderer>()) m->setColor(c);
}

void CarController::copyWheelPoses() {
  copyWheelPose(frontLeftWheelCollider.get(), frontLeftWheelTransform.get());
  copyWheelPose(frontRightWheelCollider.get(), frontRightWheeTransform.get());
  copyWheelPose(rearRightWheelCollider.get(), rearRightWheelTransform.get());
  copyWheelPose(rearLeftWheelCollider.get(), rearLeftWheelTransform.get());
}

void CarController::update() {
  PlayerController* p = player.get();
  if (!p || p->playerstate != PlayerController::PlayerState::Playing) return;
  Store& st = store();
  if (st.getFloat(fill_) < 0)
    st.setFloat(fill_, 0);
  else if (st.getFloat(fill_) > 1)
    st.setFloat(fill_, 1);
  if (breakForce > kMaxBreakForce)
    breakForce = kMaxBreakForce;
  else if (breakForce < 0)
    breakForce = 0;
  if (PathFollower* f = pathFollower.get()) f->setSpeed(breakForce / kBreakForcePerSpeed);
  if (GameManager* gm = GameManager::intance.get()) gm->LevelSliderFill(st.getFloat(fill_));

  Input& in = input();
  if (in.touchCount() == 0) {
    elapsed += deltaTime();
    if (elapsed < kThrottleStep) return;
    elapsed = std::fmod(elapsed, kThrottleWrap);
    st.setFloat(fill_, st.getFloat(fill_) - kFillStep);
    breakForce -= kBrakeStep;
    setLamps(Color::red());
    return;
  }
  const Touch& t = in.getTouch(0);
  float dx = t.deltaPosition.x;
  currentSteerAngle = clamp(dx, -kMaxSteerAngle, kMaxSteerAngle);
  if (t.phase == TouchPhase::Stationary) copyWheelPoses();
  elapsed += deltaTime();
  if (elapsed >= kThrottleStep) {
    elapsed = std::fmod(elapsed, kThrottleWrap);
    st.setFloat(fill_, st.getFloat(fill_) + kFillStep);
    breakForce += kThrottleStepUp;
    setLamps(Color::black());
  }
  if (t.phase == TouchPhase::Ended) {
    currentSteerAngle = 0;
    if (st.getInt(keys::breakeSound) == 0) {
      if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio3, kBrakeSoundVolume);
      st.setInt(keys::breakeSound, 1);
    }
    startRoutine(unlockBrakeSound());
  }
  if (dx == 0) currentSteerAngle = 0;
}

Routine CarController::unlockBrakeSound() {
  co_await WaitSeconds{kBrakeSoundLock};
  store().setInt(keys::breakeSound, 0);
}

}  // namespace haul
