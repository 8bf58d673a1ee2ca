// Spilling the truck's cargo.
#include "hazards/cargo_spill.h"

#include <vector>

#include "core/keys.h"
#include "core/player_controller.h"
#include "platform/object/scene.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"

namespace haul {

namespace {
// Turns the boxes on the truck into loose physics bodies for a few seconds and freezes the stack
// they came from. A strike handler first asks carriesSpillableCargo, then calls holdTruckStack and
// releaseCargoBoxes; Human does so in that order. Each released box gets its own kinematicAfter
// routine, which pins it at the end.
PhysicsBody* bodyOf(const Handle<SceneObject>& h) {
  SceneObject* o = h.get();
  return o ? o->getComponent<PhysicsBody>() : nullptr;
}
}  // namespace

bool carriesSpillableCargo(const PlayerController& truck) {
  SceneObject* point = truck.CargoPoint.get();
  // Two children are not enough; the third makes the cargo spill. An unset cargo point counts as
  // no cargo.
  return point && point->node().childCount() > 2;
}

void releaseCargoBoxes(Component& owner, const CargoSpill& spill) {
  // A copy: the scene's tag list is scratch space.
  std::vector<SceneObject*> boxes = owner.scene().findWithTag(tags::CargoOnTruck);
  for (SceneObject* box : boxes) {
    if (BoxShape* shape = box->getComponent<BoxShape>()) {
      shape->setEnabled(true);  // off while the box rode on the truck stack
      shape->isTrigger = false;
    }
    PhysicsBody* body = box->getComponent<PhysicsBody>();
    if (!body) body = &box->addComponent<PhysicsBody>();
    if (spill.freezeZ) body->setFreeze(kFreezePositionZ);
    // Set before the impulses, so that they act on the variant's mass.
    body->setMass(spill.mass);
    body->addImpulse(Vec3::up() * 0.1f);
    body->addImpulse(Vec3::right() * 0.1f);
    owner.startRoutine(kinematicAfter(body, 5.0f));
  }
}

void holdTruckStack(const PlayerController& truck) {
  if (PhysicsBody* point = bodyOf(truck.CargoPoint)) point->setKinematic(true);
  if (PhysicsBody* balance = bodyOf(truck.StackBalance)) {
    balance->setUseGravity(false);
    balance->setKinematic(true);
  }
}

Routine kinematicAfter(Handle<PhysicsBody> body, float seconds) {
  co_await WaitSeconds{seconds};
  // The handle is looked up only after the wait, because the box may have been destroyed in the
  // meantime.
  if (PhysicsBody* b = body.get()) b->setKinematic(true);
}

}  // namespace haul
