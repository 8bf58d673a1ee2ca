// Loading boxes from the pile onto the truck stack.
#include "cargo/loading_area.h"

#include <cmath>

#include "cargo/cargo_point.h"
#include "core/player_controller.h"
#include "core/sound_manager.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/shape.h"
#include "platform/tween/tween_service.h"

namespace haul {

HAUL_REGISTER_COMPONENT(LoadingArea)
void LoadingArea::describe(TypeBuilder<LoadingArea>& t) {
  t.field("elapsed", &LoadingArea::elapsed)
      .field("Cargos", &LoadingArea::Cargos)
      .field("cargoPoint", &LoadingArea::cargoPoint)
      .field("StackBalance", &LoadingArea::StackBalance);
}

Vec3 LoadingArea::slot(int r, int n) {
  int k = (96 - r) / 2;
  int layer = k / 3, row = k % 3;
  return {1.5f * static_cast<float>(n) - 3.0f * static_cast<float>(k), 1.5f * static_cast<float>(layer),
          -3.0f * static_cast<float>(row)};
}

void LoadingArea::setBalanceKinematic(bool kinematic) {
  if (SceneObject* b = StackBalance.get())
    if (PhysicsBody* body = b->getComponent<PhysicsBody>()) body->setKinematic(kinematic);
}

void LoadingArea::onTriggerStay(Shape& other) {
  SceneObject& truck = other.object();
  if (!truck.compareTag("Truck")) return;
  setBalanceKinematic(true);
  SceneObject* pile = Cargos.get();
  if (!pile) return;
  if (pile->node().childCount() == 0) {
    if (auto* p = truck.getComponent<PlayerController>()) p->playerstate = PlayerController::PlayerState::Playing;
    return;
  }
  elapsed += fixedDeltaTime();
  if (elapsed >= 0.1f) {
    elapsed = std::fmod(elapsed, 0.1f);
    OutputTime();
    if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio5, 0.5f);
  }
}

void LoadingArea::onTriggerExit(Shape& other) {
  if (other.object().compareTag("Truck")) setBalanceKinematic(false);
}

void LoadingArea::OutputTime() {
  SceneObject* pile = Cargos.get();
  SceneObject* stack = cargoPoint.get();
  if (!pile || pile->node().childCount() == 0) return;
  int r = pile->node().childCount();
  SceneObject& box = pile->node().child(r - 1)->object();
  box.setTag("CargoOnTruck");
  if (r < 1 || r > 96 || !stack) return;
  CargoPoint* counter = stack->getComponent<CargoPoint>();
  if (!counter) return;
  counter->itemHoldingNo += 1;
  int layer = (96 - r) / 2 / 3;
  Handle<SceneObject> b = &box, s = stack;
  tweens()
      .jump(box, stack->node().position(), jumpPower(layer), 1, 0.05f)
      .onComplete([b, s, r] {
        SceneObject* bo = b.get();
        SceneObject* so = s.get();
        if (!bo || !so) return;
        CargoPoint* cp = so->getComponent<CargoPoint>();
        bo->node().setParent(&so->node(), true);
        bo->node().setLocalPosition(slot(r, cp ? cp->itemHoldingNo : 0));
        bo->node().setLocalRotation(Quat::identity());
      });
}

}  // namespace haul
