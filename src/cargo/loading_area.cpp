// Loading boxes from the pile onto the truck stack.
#include "cargo/loading_area.h"

#include <cmath>

#include "cargo/cargo.h"
#include "cargo/cargo_point.h"
#include "core/check_rules.h"
#include "core/keys.h"
#include "core/player_controller.h"
#include "core/sound_manager.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/shape.h"
#include "platform/tween/tween_service.h"

namespace haul {
namespace {

constexpr int kPileSize = 96;          // boxes in the pile of a delivery level
constexpr int kStackRows = 3;          // rows of a layer on the truck
constexpr float kSlotSpacing = 1.5f;   // between boxes of a row, and between layers
constexpr float kRowSpacing = 3.0f;    // between rows
constexpr float kCadence = 0.1f;       // seconds between two boxes leaving the pile
constexpr float kJumpSeconds = 0.05f;  // a box's jump onto the stack
constexpr float kLoadSoundVolume = 0.5f;

// The pile's boxes land in the truck stack's fixed grid of kPileSize slots;
// a box beyond it has no slot and would stay in the pile for ever. The stack
// and its balance are the truck's own (its PlayerController holds them too).
void checkLoadingArea(const LoadingArea& a, CheckContext& ctx) {
  using namespace checks;
  if (required(ctx, "Cargos", a.Cargos, "the pile whose boxes are loaded")) {
    const int boxes = a.Cargos.get()->node().childCount();
    if (boxes > kPileSize)
      ctx.problem("Cargos", "the pile holds " + std::to_string(boxes) + " boxes; the truck stack has slots for " +
                                std::to_string(kPileSize));
  }
  carries<PhysicsBody>(ctx, "StackBalance", a.StackBalance);
  if (!inScene(ctx)) return;
  requiredWith<CargoPoint>(ctx, "cargoPoint", a.cargoPoint, "the truck stack the boxes hop onto");
  required(ctx, "StackBalance", a.StackBalance, "the truck's stack balance, held still while loading");
  if (const PlayerController* truck = truckIn(ctx.scene())) {
    if (a.cargoPoint && a.cargoPoint.get() != truck->CargoPoint.get())
      ctx.problem("cargoPoint", "is not the truck's stack (its PlayerController's CargoPoint)");
    if (a.StackBalance && a.StackBalance.get() != truck->StackBalance.get())
      ctx.problem("StackBalance", "is not the truck's stack balance (its PlayerController's StackBalance)");
  }
}

}  // namespace

HAUL_REGISTER_COMPONENT(LoadingArea)
void LoadingArea::describe(TypeBuilder<LoadingArea>& t) {
  t.field("elapsed", &LoadingArea::elapsed)
      .field("Cargos", &LoadingArea::Cargos)
      .field("cargoPoint", &LoadingArea::cargoPoint)
      .field("StackBalance", &LoadingArea::StackBalance)
      .check(&checkLoadingArea);
}

Vec3 LoadingArea::slot(int r, int n) {
  int k = (kPileSize - r) / 2;
  int layer = k / kStackRows, row = k % kStackRows;
  return {kSlotSpacing * static_cast<float>(n) - kRowSpacing * static_cast<float>(k),
          kSlotSpacing * static_cast<float>(layer), -kRowSpacing * static_cast<float>(row)};
}

void LoadingArea::setBalanceKinematic(bool kinematic) {
  if (SceneObject* b = StackBalance.get())
    if (PhysicsBody* body = b->getComponent<PhysicsBody>()) body->setKinematic(kinematic);
}

void LoadingArea::onTriggerStay(Shape& other) {
  SceneObject& truck = other.object();
  if (!truck.compareTag(tags::Truck)) return;
  setBalanceKinematic(true);
  SceneObject* pile = Cargos.get();
  if (!pile) return;
  if (pile->node().childCount() == 0) {
    if (auto* p = truck.getComponent<PlayerController>()) p->playerstate = PlayerController::PlayerState::Playing;
    return;
  }
  elapsed += fixedDeltaTime();
  if (elapsed >= kCadence) {
    elapsed = std::fmod(elapsed, kCadence);
    OutputTime();
    if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio5, kLoadSoundVolume);
  }
}

void LoadingArea::onTriggerExit(Shape& other) {
  if (other.object().compareTag(tags::Truck)) setBalanceKinematic(false);
}

void LoadingArea::OutputTime() {
  SceneObject* pile = Cargos.get();
  SceneObject* stack = cargoPoint.get();
  if (!pile || pile->node().childCount() == 0) return;
  int r = pile->node().childCount();
  SceneObject& box = pile->node().child(r - 1)->object();
  box.setTag(tags::CargoOnTruck);
  if (r < 1 || r > kPileSize || !stack) return;
  CargoPoint* counter = stack->getComponent<CargoPoint>();
  if (!counter) return;
  counter->itemHoldingNo += 1;
  int layer = (kPileSize - r) / 2 / kStackRows;
  Handle<SceneObject> b = &box, s = stack;
  tweens().jump(box, stack->node().position(), jumpPower(layer), 1, kJumpSeconds).onComplete([b, s, r] {
    SceneObject* bo = b.get();
    SceneObject* so = s.get();
    if (!bo || !so) return;
    CargoPoint* cp = so->getComponent<CargoPoint>();
    bo->node().setParent(&so->node(), true);
    bo->node().setLocalPosition(slot(r, cp ? cp->itemHoldingNo : 0));
    bo->node().setLocalRotation(Quat::identity());
    Cargo::rideOnTruck(*bo);
  });
}

}  // namespace haul
