// Starting the train.
#include "hazards/train_point.h"

#include "core/check_rules.h"
#include "core/keys.h"
#include "hazards/train.h"
#include "platform/animation/animator.h"
#include "platform/physics/shape.h"

namespace haul {

// Reacts to the truck entering by setting isAct on the linked train, whose own update() then does
// the moving, and by switching the sign animators to their lit state. Each link is tested on its
// own, so a missing train still leaves the signs working.
HAUL_REGISTER_COMPONENT(TrainPoint)
void TrainPoint::describe(TypeBuilder<TrainPoint>& t) {
  t.field("Train", &TrainPoint::Train)
      .field("RRSigns", &TrainPoint::RRSigns)
      .field("isAct", &TrainPoint::isAct)
      .check([](const TrainPoint& p, CheckContext& ctx) {
        // Inside this class the member Train hides the type of the same name, so the type must be
        // written haul::Train.
        checks::carries<haul::Train>(ctx, "Train", p.Train);
        // The railway is placed beside the trigger by the scene.
        if (!checks::inScene(ctx)) return;
        checks::required(ctx, "Train", p.Train, "the train the truck sets running");
        checks::firstEntries(ctx, "RRSigns", p.RRSigns, 2, "crossing signs that light up");
      });
}

void TrainPoint::onTriggerEnter(Shape& other) {
  if (!other.object().compareTag(tags::Truck)) return;
  if (SceneObject* t = Train.get())
    if (haul::Train* train = t->getComponent<haul::Train>()) train->isAct = true;
  // Two signs; a shorter list lights what it has.
  for (size_t i = 0; i < 2 && i < RRSigns.size(); ++i)
    if (SceneObject* sign = RRSigns[i].get())
      if (Animator* anim = sign->getComponentInChildren<Animator>()) anim->setBool("isLight", true);
}

}  // namespace haul
