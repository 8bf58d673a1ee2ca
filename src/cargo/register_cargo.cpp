// The cargo handling component types of this folder.
#include "cargo/register_cargo.h"

#include "cargo/cargo.h"
#include "cargo/cargo_point.h"
#include "cargo/loading_area.h"
#include "cargo/star_coin_manager.h"
#include "cargo/store_exit.h"
#include "cargo/unloading_area.h"

namespace haul {

// Touches the static type of each component in this folder, one call per type; a component type
// added here needs a line of its own to be included.
void registerCargoComponents() {
  LoadingArea::staticType();
  CargoPoint::staticType();
  StoreCargos::staticType();
  ProfitPoint::staticType();
  Cargo::staticType();
  UnLoadingArea::staticType();
  StoreExit::staticType();
  StarCoinManager::staticType();
}

}  // namespace haul
