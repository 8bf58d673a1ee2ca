// Resetting a crosswalk behind the truck.
#include "hazards/cross_walk_exit.h"

#include "core/check_rules.h"
#include "core/keys.h"
#include "hazards/cross_walk.h"
#include "hazards/human.h"
#include "platform/physics/shape.h"
#include "platform/store/store.h"

namespace haul {

// When the truck enters, clears the stored walk flags of the first crosswalk kind, then clears
// isAction on the pedestrians of the linked crosswalk. The flags are shared through the store, so
// they are cleared even when no crosswalk is linked.
HAUL_REGISTER_COMPONENT(CrossWalkExit)
void CrossWalkExit::describe(TypeBuilder<CrossWalkExit>& t) {
  t.field("CrossWalk", &CrossWalkExit::CrossWalk).check([](const CrossWalkExit& e, CheckContext& ctx) {
    // It resets the first kind's walk flags and stops that crosswalk's pedestrians.
    checks::carries<haul::CrossWalk>(ctx, "CrossWalk", e.CrossWalk);
    if (checks::inScene(ctx))
      checks::required(ctx, "CrossWalk", e.CrossWalk, "the crosswalk whose pedestrians stop behind the truck");
  });
}

void CrossWalkExit::onTriggerEnter(Shape& other) {
  if (!other.object().compareTag(tags::Truck)) return;
  for (const char* key : haul::CrossWalk::kKeys) store().setInt(key, 0);
  SceneObject* linked = CrossWalk.get();
  // The field CrossWalk hides the class of the same name in here, so the type needs its haul::
  // prefix.
  haul::CrossWalk* walk = linked ? linked->getComponent<haul::CrossWalk>() : nullptr;
  if (!walk) return;
  for (const Handle<SceneObject>& person : walk->Humans)
    if (SceneObject* p = person.get())
      if (Human* h = p->getComponent<Human>()) h->isAction = false;
}

}  // namespace haul
