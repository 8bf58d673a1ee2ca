// World-space coin flights.
#include "effects/coins_manager.h"

#include "core/check_rules.h"
#include "platform/camera/camera_system.h"
#include "platform/camera/virtual_camera.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"

namespace haul {

// Turns a marker's screen point into a world point and moves a cloned coin there in a straight
// line. StartCoinMove fixes both ends and hands them to the MoveCoin routine, which owns the rest
// of the flight: stepping, the completion action and removing the clone.
HAUL_REGISTER_COMPONENT(CoinsManager)
void CoinsManager::describe(TypeBuilder<CoinsManager>& t) {
  t.field("speed", &CoinsManager::speed)
      .field("target", &CoinsManager::target)
      .field("CoinPrefab", &CoinsManager::CoinPrefab)
      .field("cam", &CoinsManager::cam)
      .check([](const CoinsManager& m, CheckContext& ctx) {
        // A flight clones the coin template and flies it to the target's screen point.
        checks::required(ctx, "CoinPrefab", m.CoinPrefab, "the coin template that flies");
        checks::required(ctx, "target", m.target, "the marker whose screen point the coins fly to");
      });
}

void CoinsManager::start() {
  if (!cam) cam = scene().findObjectOfType<Camera>();
}

Vec3 CoinsManager::destination() const {
  const SceneObject* t = target.get();
  // Without a target the offset alone is converted, as if the marker stood at the origin.
  Vec3 p = t ? t->node().position() : Vec3::zero();
  // The main camera's view converts screen points (the camera system moves `cam` to it).
  return engine().cameras().screenToWorldPoint(p + kDestinationOffset);
}

void CoinsManager::StartCoinMove(Vec3 _intial, std::function<void()> onComplete) {
  SceneObject* tmpl = CoinPrefab.get();
  if (!tmpl) {
    if (onComplete) onComplete();
    return;
  }
  // Taken once per flight, so a marker or camera that moves later does not bend the path.
  Vec3 end = destination();
  SceneObject& coin = scene().instantiateUnder(*tmpl, node());
  startRoutine(MoveCoin(&coin, _intial, end, std::move(onComplete)));
}

// The parameters are held by value because the routine outlives the call that started it.
Routine CoinsManager::MoveCoin(Handle<SceneObject> coin, Vec3 _intial, Vec3 end, std::function<void()> onComplete) {
  float t = 0;
  for (;;) {
    // Tested before stepping, so the coin spends a frame at its end point first. With speed 2 and
    // frames of 0.25 s, t goes 0.5, 1.0, and the third pass finishes.
    if (t >= 1) {
      if (onComplete) onComplete();
      if (SceneObject* c = coin.get()) scene().destroy(*c);
      co_return;
    }
    t += speed * deltaTime();
    // If the coin is destroyed early, the timing goes on and onComplete still runs; clamp01 stops
    // a long frame from overshooting the end.
    if (SceneObject* c = coin.get()) c->node().setPosition(_intial + (end - _intial) * clamp01(t));
    co_await EndOfFrame{};
  }
}

}  // namespace haul
