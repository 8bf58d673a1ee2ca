// The truck run component types of this folder.
#include "truck/register_truck.h"

#include "truck/car_controller.h"
#include "truck/car_drive.h"
#include "truck/finish_col.h"
#include "truck/vehicle_rotation.h"
#include "truck/wheel_movement.h"

namespace haul {

void registerTruckComponents() {
  CarController::staticType();
  WheelMovement::staticType();
  VehicleRotation::staticType();
  CarDrive::staticType();
  FinishCol::staticType();
}

}  // namespace haul
