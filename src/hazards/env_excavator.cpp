// Roadside machines rolling into the road.
#include "hazards/env_excavator.h"

#include "core/check_rules.h"
#include "core/player_controller.h"
#include "hazards/env_car.h"
#include "hazards/env_car_collider.h"
#include "platform/animation/animator.h"
#include "platform/object/scene.h"

namespace haul {

// Looks up the player and the animator once at the start, then decides every frame from the run
// state whether the machine moves. The arming flag is polled from the EnvCarCollider that
// ColliderEx names, and the movement itself is EnvCar::drive, so direction codes mean the same for
// both.
HAUL_REGISTER_COMPONENT(EnvExcavator)
void EnvExcavator::describe(TypeBuilder<EnvExcavator>& t) {
  t.field("direction", &EnvExcavator::direction)
      .field("isAct", &EnvExcavator::isAct)
      .field("ColliderEx", &EnvExcavator::ColliderEx)
      .field("speed", &EnvExcavator::speed)
      .check([](const EnvExcavator& e, CheckContext& ctx) {
        EnvCar::checkDirection(ctx, "direction", e.direction);
        checks::carries<EnvCarCollider>(ctx, "ColliderEx", e.ColliderEx);
        // Armed by the truck through ColliderEx, or moving from the start with isAct.
        if (checks::inScene(ctx) && !e.ColliderEx && !e.isAct)
          ctx.problem("ColliderEx",
                      "is not set and isAct is false, so the machine never moves; it must name the "
                      "arming trigger (an EnvCarCollider) or isAct must be true");
      });
}

void EnvExcavator::start() {
  player = scene().findObjectOfType<PlayerController>();
  anim = getComponentInChildren<Animator>();
}

void EnvExcavator::update() {
  using S = PlayerController::PlayerState;
  PlayerController* p = player.get();
  if (!p) return;
  SceneObject* col = ColliderEx.get();
  EnvCarCollider* arming = col ? col->getComponent<EnvCarCollider>() : nullptr;
  // The two ways to move belong to different run states: arming counts only in Playing, the
  // authored isAct only in Prepare. A machine with isAct alone therefore stops when play begins.
  bool armedInPlay = arming && arming->isAct && p->playerstate == S::Playing;
  bool authoredInPrepare = isAct && p->playerstate == S::Prepare;
  if (!armedInPlay && !authoredInPrepare) return;
  if (Animator* a = anim.get()) a->setBool("isExc", true);
  // The target is one unit ahead, so a 0.02 s frame at speed 15 moves 0.3 units, and no frame
  // moves more than 1.
  EnvCar::drive(node(), direction, speed, deltaTime());
}

}  // namespace haul
