// The idle road component types of this folder.
#include "idle/register_idle.h"

#include "idle/add_car_col.h"
#include "idle/car_manager.h"
#include "idle/car_manager2.h"
#include "idle/income_point.h"
#include "idle/money_col.h"

namespace haul {

void registerIdleComponents() {
  MoneyCol::staticType();
  IncomePoint::staticType();
  AddCarCol::staticType();
  CarManager::staticType();
  CarManager2::staticType();
}

}  // namespace haul
