// An obstacle being struck.
#include "hazards/obstacle.h"

#include "core/keys.h"
#include "core/player_controller.h"
#include "core/sound_manager.h"
#include "hazards/cargo_spill.h"
#include "hazards/env_car.h"
#include "platform/object/scene.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/physics_body.h"

namespace haul {

// Ends the run when an object tagged as the truck enters the trigger, then takes one of two ways.
// A truck with enough cargo spills it and has its stack held; otherwise the truck is pushed and
// the obstacle is thrown upward. Both ways go through stopAndSolidify().
HAUL_REGISTER_COMPONENT(Obstacle)
void Obstacle::describe(TypeBuilder<Obstacle>& t) {
  // The negated comparison also reports NaN, which a plain "less than 0" test would let through.
  t.field("groundClearance", &Obstacle::groundClearance).check([](const Obstacle& o, CheckContext& ctx) {
    if (!(o.groundClearance >= 0))
      ctx.problem("groundClearance", "must be 0 or more (it is " + std::to_string(o.groundClearance) + ")");
  });
}

void Obstacle::start() {
  player = scene().findObjectOfType<PlayerController>();
}

void Obstacle::stopAndSolidify() {
  if (EnvCar* car = getComponent<EnvCar>()) car->isAct = false;
  if (BoxShape* shape = getComponent<BoxShape>(); shape && shape->isTrigger) {
    // Clearing isTrigger also keeps the box from growing again on a later call. With a clearance
    // of 0.4 the height grows by 0.4 and the centre drops by 0.2, so the top stays put and the
    // bottom drops by 0.4.
    shape->isTrigger = false;
    shape->size.y += groundClearance;
    shape->centre.y -= 0.5f * groundClearance;
  }
}

void Obstacle::onTriggerEnter(Shape& other) {
  SceneObject& truck = other.object();
  if (!truck.compareTag(tags::Truck)) return;
  PlayerController* p = player.get();
  if (p) p->playerstate = PlayerController::PlayerState::Died;
  if (SoundManager* sm = SoundManager::instance.get()) sm->playSoundFX(sm->audio4, 0.7f);
  PlayerController* carrier = truck.getComponent<PlayerController>();
  if (carrier && carriesSpillableCargo(*carrier)) {
    releaseCargoBoxes(*this, kObstacleSpill);
    stopAndSolidify();
    holdTruckStack(*carrier);
    return;
  }
  if (p) p->playerstate = PlayerController::PlayerState::Died;
  if (PhysicsBody* truckBody = truck.getComponent<PhysicsBody>()) truckBody->addImpulse(Vec3::left() * 3.0f);
  stopAndSolidify();
  // The body must leave kinematic mode before the impulse, which moves only a dynamic body.
  if (PhysicsBody* own = getComponent<PhysicsBody>()) {
    own->setKinematic(false);
    own->setUseGravity(true);
    own->addImpulse(Vec3::up() * 3.0f);
  }
}

}  // namespace haul
