// Coin flights to the money counter.
#include "cargo/star_coin_manager.h"

#include "core/check_rules.h"
#include "platform/object/scene.h"
#include "platform/tween/tween_service.h"

namespace haul {

namespace {

// A flight clones the coin template under the parent rectangle and ends at
// the target; without either it ends at once and no coin is seen.
void checkStarCoinManager(const StarCoinManager& m, CheckContext& ctx) {
  checks::required(ctx, "CoinPrefab", m.CoinPrefab, "the coin template that flies");
  checks::required(ctx, "m_parent", m.m_parent, "the interface rectangle the coins fly in");
  checks::required(ctx, "target", m.target, "the money counter icon the coins fly to");
}

}  // namespace

HAUL_REGISTER_COMPONENT(StarCoinManager)
void StarCoinManager::describe(TypeBuilder<StarCoinManager>& t) {
  t.field("speed", &StarCoinManager::speed)
      .field("target", &StarCoinManager::target)
      .field("StarImgAnim", &StarCoinManager::StarImgAnim)
      .field("CoinPrefab", &StarCoinManager::CoinPrefab)
      .field("cam", &StarCoinManager::cam)
      .field("canvas", &StarCoinManager::canvas)
      .field("m_parent", &StarCoinManager::m_parent)
      .check(&checkStarCoinManager);
}

void StarCoinManager::start() {
  if (!cam) cam = scene().findObjectOfType<Camera>();
  if (SceneObject* t = target.get()) {
    Vec3 p = t->node().position();
    screenPos3D_ = {p.x, p.y, 0};
  }
}

void StarCoinManager::StartCoinMove(Vec3 _intial, std::function<void()> onComplete) {
  SceneObject* tmpl = CoinPrefab.get();
  SceneObject* parent = m_parent.get();
  if (!tmpl || !parent) {
    if (onComplete) onComplete();
    return;
  }
  // The counter's screen point as a local point of the parent rectangle.
  // The layer is an overlay, so no camera takes part in the conversion.
  Vec3 local = parent->node().inverseTransformPoint({screenPos3D_.x, screenPos3D_.y, 0});
  SceneObject& coin = scene().instantiate(*tmpl, _intial, Quat::identity());
  coin.node().setParent(&parent->node(), true);
  ++started_;
  Handle<SceneObject> c = &coin;
  Handle<StarCoinManager> self = this;
  auto done = std::make_shared<std::function<void()>>(std::move(onComplete));
  tweens().localMove(coin, {local.x, local.y, 0}, 0.5f).onComplete([self, c, done] {
    StarCoinManager* m = self.get();
    SceneObject* o = c.get();
    if (m) ++m->arrived_;
    if (m && o) {
      m->tweens().complete(*o);
      m->scene().destroy(*o);
    }
    if (*done) (*done)();
  });
}

}  // namespace haul
