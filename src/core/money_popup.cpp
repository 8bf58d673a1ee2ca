// Money popups: rise while shown, removed by the payer's routine.
#include "core/money_popup.h"

#include "platform/object/scene.h"

namespace haul {

HAUL_REGISTER_COMPONENT(MoneyPopup)
void MoneyPopup::describe(TypeBuilder<MoneyPopup>& t) {
  t.field("riseSpeed", &MoneyPopup::riseSpeed);
}

void MoneyPopup::update() {
  Vec3 p = node().position();
  p.y += riseSpeed * deltaTime();
  node().setPosition(p);
}

Routine destroyAfter(Handle<SceneObject> popup, float seconds) {
  co_await WaitSeconds{seconds};
  if (SceneObject* o = popup.get()) o->scene().destroy(*o);
}

SceneObject* spawnMoneyPopup(Component& owner, const SceneObject* popupTemplate, Vec3 position) {
  if (!popupTemplate) return nullptr;
  SceneObject& clone = owner.scene().instantiate(*popupTemplate, position, Quat::identity());
  owner.startRoutine(destroyAfter(Handle<SceneObject>(&clone), kMoneyPopupSeconds));
  return &clone;
}

}  // namespace haul
