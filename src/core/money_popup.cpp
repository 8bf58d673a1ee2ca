// Money popups: rise, then go.
#include "core/money_popup.h"

#include "platform/object/scene.h"

namespace haul {

HAUL_REGISTER_COMPONENT(MoneyPopup)
void MoneyPopup::describe(TypeBuilder<MoneyPopup>& t) {
  t.field("lifetime", &MoneyPopup::lifetime).field("riseSpeed", &MoneyPopup::riseSpeed);
}

void MoneyPopup::start() {
  age_ = 0;
}

void MoneyPopup::update() {
  age_ += deltaTime();
  node().setPosition(node().position() + Vec3{0, riseSpeed * deltaTime(), 0});
  // A little after the payer's own one-second removal, so that one normally comes first.
  if (age_ > lifetime + 0.05f) scene().destroy(object());
}

Routine destroyAfter(Handle<SceneObject> object, float seconds) {
  co_await WaitSeconds{seconds};
  if (SceneObject* o = object.get()) o->scene().destroy(*o);
}

SceneObject* spawnMoneyPopup(Component& owner, const SceneObject* popupTemplate, Vec3 position) {
  if (!popupTemplate) return nullptr;
  SceneObject& clone = owner.scene().instantiate(*popupTemplate, position, Quat::identity());
  owner.startRoutine(destroyAfter(Handle<SceneObject>(&clone), kMoneyPopupSeconds));
  return &clone;
}

}  // namespace haul
