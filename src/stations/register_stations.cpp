// The station, customer and walker component types of this folder.
#include "stations/register_stations.h"

#include "stations/car_type.h"
#include "stations/collector_income.h"
#include "stations/customer.h"
#include "stations/customer_manager.h"
#include "stations/employee_manager.h"
#include "stations/footstep_trail.h"
#include "stations/joy_stick.h"
#include "stations/money_point.h"
#include "stations/order_point.h"
#include "stations/player_rotation.h"

namespace haul {

// Calls staticType on the listed component classes and drops the results, so the calls matter only
// for their effect. A new component type in this folder needs its include above and its own line
// in this list.
void registerStationsComponents() {
  MoneyPoint::staticType();
  PlayerRotation::staticType();
  JoyStick::staticType();
  CarType::staticType();
  OrderPoint::staticType();
  CollectorIncome::staticType();
  Customer::staticType();
  CustomerManager::staticType();
  EmployeeManager::staticType();
  FootstepTrail::staticType();
}

}  // namespace haul
