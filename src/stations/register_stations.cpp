// The station, customer and walker component types of this folder.
#include "stations/register_stations.h"

#include "stations/footstep_trail.h"
#include "stations/joy_stick.h"
#include "stations/money_point.h"
#include "stations/player_rotation.h"

namespace haul {

void registerStationsComponents() {
  MoneyPoint::staticType();
  PlayerRotation::staticType();
  JoyStick::staticType();
  FootstepTrail::staticType();
}

}  // namespace haul
