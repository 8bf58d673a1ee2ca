// Unlock points: the standing probe, payment ticks and opening.
#include "stations/money_point.h"

#include <algorithm>
#include <cmath>

#include "core/keys.h"
#include "core/player_controller.h"
#include "core/saturating.h"
#include "core/score_manager.h"
#include "core/sound_manager.h"
#include "core/text_format.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/shape.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/store.h"
#include "platform/ui/ui_components.h"
#include "platform/util/log.h"

namespace haul {

namespace {

// An unlock point that could never be stepped on, paid or opened, or whose
// price has nowhere to live, is a set-up fault of the scene.
void checkMoneyPoint(const MoneyPoint& m, CheckContext& ctx) {
  if (m.ObjName.empty()) ctx.problem("ObjName", "an unlock point needs the store key that holds its remaining price");
  if (!m.OpenObj) ctx.problem("OpenObj", "the area this point opens is missing");
  if (!m.MoneyCountObj)
    ctx.problem("MoneyCountObj", "the label that shows the remaining price is missing");
  else if (!m.MoneyCountObj->getComponentInChildren<WorldText>(true) &&
           !m.MoneyCountObj->getComponentInChildren<Text>(true))
    ctx.problem("MoneyCountObj", "carries no text label for the remaining price");
  if (!(m.waitPointRadius > 0))
    ctx.problem("waitPointRadius",
                "the standing probe's radius must be above 0 (it is " + shortestFloat(m.waitPointRadius) + ")");
  if (m.whatIsPlayer == 0) ctx.problem("whatIsPlayer", "probes no layer: the walker could never pay");
  if (m.PValue < 0) ctx.problem("PValue", "a price cannot be negative (it is " + std::to_string(m.PValue) + ")");
  bool trigger = false;
  for (const auto& c : m.object().components())
    if (const auto* sh = dynamic_cast<const Shape*>(c.get())) trigger = trigger || sh->isTrigger;
  if (!trigger) ctx.problem("", "an unlock point needs a trigger volume for the walker to step into");
}

}  // namespace

HAUL_REGISTER_COMPONENT(MoneyPoint)
void MoneyPoint::describe(TypeBuilder<MoneyPoint>& t) {
  t.field("MoneyCountObj", &MoneyPoint::MoneyCountObj)
      .field("OpenObj", &MoneyPoint::OpenObj)
      .field("CloseObj", &MoneyPoint::CloseObj)
      .field("ObjName", &MoneyPoint::ObjName)
      .field("MoneyObj", &MoneyPoint::MoneyObj)
      .field("whatIsPlayer", &MoneyPoint::whatIsPlayer)
      .field("MoneyCount", &MoneyPoint::MoneyCount)
      .field("waitPoint", &MoneyPoint::waitPoint)
      .field("waitPointRadius", &MoneyPoint::waitPointRadius)
      .field("PValue", &MoneyPoint::PValue)
      .field("elapsed", &MoneyPoint::elapsed)
      .field("isfull", &MoneyPoint::isfull)
      .check(&checkMoneyPoint);
}

void MoneyPoint::start() {
  player = scene().findObjectOfType<PlayerController>();
  // First sight of a point: its price was never stored, so it starts at the
  // authored PValue. A point paid down to 0 has 0 stored and stays open; the
  // "Level1"/"Level2" points take no money and keep whatever others store.
  if (takesMoney() && PValue > 0 && !store().hasKey(ObjName)) store().setInt(ObjName, PValue);
  int value = store().getInt(ObjName);
  showPrice(value);
  // Paid in an earlier run (or never priced): the area is open already.
  if (value <= 0) open();
}

bool MoneyPoint::takesMoney() const {
  return ObjName != keys::Level1 && ObjName != keys::Level2;
}

void MoneyPoint::showPrice(int value) {
  SceneObject* o = MoneyCountObj.get();
  if (!o) return;
  std::string text = "$" + std::to_string(value);
  if (WorldText* w = o->getComponentInChildren<WorldText>(true))
    w->text = text;
  else if (Text* t = o->getComponentInChildren<Text>(true))
    t->text = text;
}

void MoneyPoint::open() {
  scene().destroy(object());
  if (SceneObject* area = OpenObj.get()) area->setActive(true);
}

void MoneyPoint::onTriggerEnter(Shape& other) {
  if (other.object().compareTag(tags::Player)) startRoutine(waitFull());
}

void MoneyPoint::onTriggerExit(Shape& other) {
  if (other.object().compareTag(tags::Player)) isfull = false;
}

Routine MoneyPoint::waitFull() {
  // Not cancelled by leaving: the walker's stand only counts where the probe sees it.
  co_await WaitSeconds{kStandSeconds};
  isfull = true;
}

void MoneyPoint::update() {
  const SceneObject* wp = waitPoint.get();
  Vec3 centre = wp ? wp->node().position() : node().position();
  auto mask = static_cast<uint32_t>(whatIsPlayer);
  for (Shape* s : engine().physics().overlapSphere(centre, waitPointRadius, mask)) {
    if (isPendingDestroy()) break;  // opened by a tick this frame
    if (!s->object().compareTag(tags::Player)) continue;
    // Nothing left to pay (a "Store1" point waits at 0 for the next level).
    if (store().getInt(ObjName) <= 0) break;
    if (store().getInt(keys::Money) > 0 && isfull) {
      log().debug("Girdi");
      elapsed += deltaTime();
      if (elapsed >= kTickSeconds) {
        elapsed = std::fmod(elapsed, kTickSeconds);
        payTick();
      }
    }
  }
}

void MoneyPoint::payTick() {
  int value = store().getInt(ObjName);
  if (takesMoney()) {
    // A price that is not a multiple of 100 ends on its remainder.
    int part = std::min(kTick, value);
    value -= part;
    store().setInt(ObjName, value);
    if (ScoreManager* sm = ScoreManager::intance.get())
      sm->decreaseMoney(part);
    else
      store().setInt(keys::Money, saturatingAdd(store().getInt(keys::Money), -static_cast<int64_t>(part)));
  }
  showPrice(value);
  if (value == 0 && ObjName != keys::Store1) {
    open();
    if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio7, 0.2f);
  }
}

}  // namespace haul
