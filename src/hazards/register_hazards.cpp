// The road hazard component types of this folder.
#include "hazards/register_hazards.h"

#include "hazards/car_horn.h"
#include "hazards/car_inst_exit.h"
#include "hazards/car_instantiate.h"
#include "hazards/car_instantiate_3way.h"
#include "hazards/cross_walk.h"
#include "hazards/cross_walk2.h"
#include "hazards/cross_walk_col.h"
#include "hazards/cross_walk_end.h"
#include "hazards/cross_walk_exit.h"
#include "hazards/env_car.h"
#include "hazards/env_car_collider.h"
#include "hazards/env_excavator.h"
#include "hazards/human.h"
#include "hazards/obstacle.h"
#include "hazards/train.h"
#include "hazards/train_alert.h"
#include "hazards/train_point.h"

namespace haul {

// Calls staticType() once for each of the seventeen hazard component types and drops the results,
// so the calls matter only for their effect. It takes no input and keeps no state of its own. A
// new hazard component needs both its header among the includes above and a line of its own in
// this list.
void registerHazardsComponents() {
  CrossWalk::staticType();
  CrossWalk2::staticType();
  CrossWalkCol::staticType();
  CrossWalkEnd::staticType();
  CrossWalkExit::staticType();
  Human::staticType();
  TrainPoint::staticType();
  Train::staticType();
  TrainAlert::staticType();
  EnvCar::staticType();
  EnvExcavator::staticType();
  EnvCarCollider::staticType();
  Obstacle::staticType();
  CarHorn::staticType();
  CarInstantiate::staticType();
  CarInstantiate3Way::staticType();
  CarInstExit::staticType();
}

}  // namespace haul
