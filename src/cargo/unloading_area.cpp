// Unloading boxes from the truck stack onto the store stack.
#include "cargo/unloading_area.h"

#include <cmath>

#include "cargo/cargo.h"
#include "cargo/cargo_point.h"
#include "cargo/star_coin_manager.h"
#include "core/check_rules.h"
#include "core/keys.h"
#include "core/path_follower.h"
#include "core/player_controller.h"
#include "core/saturating.h"
#include "core/score_manager.h"
#include "core/sound_manager.h"
#include "platform/camera/camera_system.h"
#include "platform/frame/engine.h"
#include "platform/physics/shape.h"
#include "platform/tween/tween_service.h"

namespace haul {
namespace {

constexpr int kStackRows = 3;          // rows of a layer on the store stack
constexpr float kLayerHeight = 0.75f;  // between layers of the store stack
constexpr float kCadence = 0.1f;       // seconds between two boxes leaving the truck
constexpr float kJumpSeconds = 0.05f;  // a box's jump onto the store stack
constexpr float kHoldDelay = 0.5f;     // seconds in the store before the truck is held
constexpr float kStarFlash = 0.2f;     // seconds the star icon shows a score
constexpr int kScorePerBox = 10;
// The box counter starts at 2 and counts every box taken from the truck;
// boxes 3..98 (96 of them) go onto the store stack.
constexpr int kFirstBox = 3, kLastBox = 98;
constexpr int kTweenCapacity = 5000;  // tweens and sequences the store's flights need
constexpr float kUnloadSoundVolume = 0.5f;

// Boxes come off the truck's stack onto the store stack, and each sends a
// coin through the scene's coin flight manager; the scene fills in the truck
// side.
void checkUnLoadingArea(const UnLoadingArea& a, CheckContext& ctx) {
  using namespace checks;
  requiredWith<StoreCargos>(ctx, "cargoPoint", a.cargoPoint, "the store stack the boxes hop onto");
  if (!inScene(ctx)) {
    carries<CargoPoint>(ctx, "Cargos", a.Cargos);
    return;
  }
  if (requiredWith<CargoPoint>(ctx, "Cargos", a.Cargos, "the truck stack the boxes are taken from"))
    if (const PlayerController* truck = truckIn(ctx.scene()); truck && a.Cargos.get() != truck->CargoPoint.get())
      ctx.problem("Cargos", "is not the truck's stack (its PlayerController's CargoPoint)");
  required(ctx, "starManager", a.starManager, "the coin flights to the money counter, one per box");
}

}  // namespace

HAUL_REGISTER_COMPONENT(UnLoadingArea)
void UnLoadingArea::describe(TypeBuilder<UnLoadingArea>& t) {
  t.field("elapsed", &UnLoadingArea::elapsed)
      .field("Cargos", &UnLoadingArea::Cargos)
      .field("cargoPoint", &UnLoadingArea::cargoPoint)
      .field("profitPoint", &UnLoadingArea::profitPoint)
      .field("moneyPrefab", &UnLoadingArea::moneyPrefab)
      .field("starManager", &UnLoadingArea::starManager)
      .field("fark", &UnLoadingArea::fark)
      .field("countC", &UnLoadingArea::countC)
      .check(&checkUnLoadingArea);
}

Vec3 UnLoadingArea::slot(int c, float fark) {
  int j = (c - 3) / 2 + 1;
  int layer = (j - 1) / kStackRows, row = (j - 1) % kStackRows;
  static const float z[kStackRows] = {-3.0f, -1.5f, 0.0f};
  return {-fark, kLayerHeight * static_cast<float>(layer), z[row]};
}

void UnLoadingArea::start() {
  countC = 2;
  tweens().setup(TweenSettings{});
  tweens().setup(TweenSettings{true, true, true});
  tweens().setCapacity(kTweenCapacity, kTweenCapacity);
}

void UnLoadingArea::update() {
  if (fark == 2) fark = 0;
}

void UnLoadingArea::onTriggerStay(Shape& other) {
  SceneObject& truck = other.object();
  if (!truck.compareTag(tags::Truck)) return;
  SceneObject* stack = Cargos.get();
  if (!stack || stack->node().childCount() < 2) return;
  startRoutine(wait01(&truck));
  elapsed += fixedDeltaTime();
  if (elapsed >= kCadence) {
    elapsed = std::fmod(elapsed, kCadence);
    OutputTime();
    if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio6, kUnloadSoundVolume);
  }
}

Routine UnLoadingArea::wait01(Handle<SceneObject> truck) {
  co_await WaitSeconds{kHoldDelay};
  SceneObject* t = truck.get();
  if (!t) co_return;
  if (auto* p = t->getComponent<PlayerController>()) p->playerstate = PlayerController::PlayerState::Prepare;
  if (auto* f = t->getComponent<PathFollower>()) f->setSpeed(0);
}

Routine UnLoadingArea::wait() {
  co_await WaitSeconds{kStarFlash};
  if (StarCoinManager* m = starManager.get())
    if (Animator* a = m->StarImgAnim.get()) a->setBool("isAddScore", false);
}

void UnLoadingArea::OutputTime() {
  SceneObject* stack = Cargos.get();
  if (!stack || stack->node().childCount() < 2) return;
  SceneObject& box = stack->node().child(stack->node().childCount() - 1)->object();
  int c = ++countC;
  if (ScoreManager* sm = ScoreManager::intance.get()) sm->score = saturatingAdd(sm->score, kScorePerBox);
  if (StarCoinManager* m = starManager.get()) {
    Vec3 screen = engine().cameras().worldToScreenPoint(box.node().position());
    Handle<UnLoadingArea> self = this;
    m->StartCoinMove(screen, [self] {
      UnLoadingArea* area = self.get();
      if (!area) return;
      if (StarCoinManager* mm = area->starManager.get())
        if (Animator* a = mm->StarImgAnim.get()) a->setBool("isAddScore", true);
      area->startRoutine(area->wait());
    });
  }
  if (c < kFirstBox || c > kLastBox) return;
  SceneObject* store = cargoPoint.get();
  if (!store) return;
  int j = (c - 3) / 2 + 1;
  int layer = (j - 1) / kStackRows;
  fark += 1;
  if (auto* sc = store->getComponent<StoreCargos>()) sc->itemHoldingNo += 1;
  if (auto* cp = stack->getComponent<CargoPoint>()) cp->itemHoldingNo -= 1;
  Handle<SceneObject> b = &box, s = store;
  Handle<UnLoadingArea> self = this;
  tweens().jump(box, store->node().position(), jumpPower(layer), 1, kJumpSeconds).onComplete([b, s, self, c] {
    SceneObject* bo = b.get();
    SceneObject* so = s.get();
    UnLoadingArea* area = self.get();
    if (!bo || !so) return;
    bo->node().setParent(&so->node(), true);
    bo->node().setLocalPosition(slot(c, area ? area->fark : 0));
    bo->node().setLocalRotation(Quat::identity());
    Cargo::leaveTruck(*bo);
  });
}

}  // namespace haul
