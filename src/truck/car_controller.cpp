// Throttle accumulator with its 0.2 s / modulo 1 s step cadence.
#include "truck/car_controller.h"

#include <cmath>

#include "core/game_manager.h"
#include "core/path_follower.h"
#include "core/player_controller.h"
#include "core/sound_manager.h"
#include "platform/input/input.h"
#include "platform/object/scene.h"
#include "platform/physics/physics_wheel.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/store.h"

namespace haul {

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
      .field("rearRightWheelTransform", &CarController::rearRightWheelTransform);
}

void copyWheelPose(PhysicsWheel* wheel, SceneObject* model) {
  if (!wheel || !model) return;
  Vec3 p;
  Quat r;
  wheel->worldPose(p, r);
  model->node().setPosition(p);
  model->node().setRotation(r);
}

void CarController::start() {
  player = scene().findObjectOfType<PlayerController>();
  pathFollower = getComponent<PathFollower>();
  store().setFloat("Fill", 0);
}

void CarController::fixedUpdate() {
  if (PhysicsWheel* w = frontLeftWheelCollider.get()) w->steerAngle = currentSteerAngle;
  if (PhysicsWheel* w = frontRightWheelCollider.get()) w->steerAngle = currentSteerAngle;
}

void CarController::setLamps(Color c) {
  for (SceneObject* lamp : scene().findWithTag("breakeLamp"))
    if (MeshRenderer* m = lamp->getComponent<MeshRenderer>()) m->color = c;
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
  if (st.getFloat("Fill") < 0)
    st.setFloat("Fill", 0);
  else if (st.getFloat("Fill") > 1)
    st.setFloat("Fill", 1);
  if (breakForce > 5000)
    breakForce = 5000;
  else if (breakForce < 0)
    breakForce = 0;
  if (PathFollower* f = pathFollower.get()) f->speed = breakForce / 200.0f;
  if (GameManager* gm = GameManager::intance.get()) gm->LevelSliderFill(st.getFloat("Fill"));

  Input& in = input();
  if (in.touchCount() == 0) {
    elapsed += deltaTime();
    if (elapsed < 0.2f) return;
    elapsed = std::fmod(elapsed, 1.0f);
    st.setFloat("Fill", st.getFloat("Fill") - 0.008f);
    breakForce -= 350;
    setLamps(Color::red());
    return;
  }
  const Touch& t = in.getTouch(0);
  float dx = t.deltaPosition.x;
  currentSteerAngle = clamp(dx, -15.0f, 15.0f);
  if (t.phase == TouchPhase::Stationary) copyWheelPoses();
  elapsed += deltaTime();
  if (elapsed >= 0.2f) {
    elapsed = std::fmod(elapsed, 1.0f);
    st.setFloat("Fill", st.getFloat("Fill") + 0.008f);
    breakForce += 150;
    setLamps(Color::black());
  }
  if (t.phase == TouchPhase::Ended) {
    currentSteerAngle = 0;
    if (st.getInt("breakeSound") == 0) {
      if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio3, 0.4f);
      st.setInt("breakeSound", 1);
    }
    startRoutine(unlockBrakeSound());
  }
  if (dx == 0) currentSteerAngle = 0;
}

Routine CarController::unlockBrakeSound() {
  co_await WaitSeconds{1.0f};
  store().setInt("breakeSound", 0);
}

}  // namespace haul
