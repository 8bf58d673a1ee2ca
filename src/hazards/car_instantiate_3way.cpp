// Spawning ambient cars in three lanes.
#include "hazards/car_instantiate_3way.h"

#include <cmath>

#include "core/check_rules.h"
#include "hazards/car_instantiate.h"
#include "hazards/env_car.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/util/random.h"

namespace haul {

// Runs a timer like CarInstantiate's, but each spawn also draws the waypoint that gives the
// position. Cloning and arming are left to spawnAmbientCar, which also copes with a missing
// template. The spawner's own position is not used.
HAUL_REGISTER_COMPONENT(CarInstantiate3Way)
void CarInstantiate3Way::describe(TypeBuilder<CarInstantiate3Way>& t) {
  t.field("elapsed", &CarInstantiate3Way::elapsed)
      .field("Cars", &CarInstantiate3Way::Cars)
      .field("WayPoints", &CarInstantiate3Way::WayPoints)
      .field("direction", &CarInstantiate3Way::direction)
      .field("angle", &CarInstantiate3Way::angle)
      .check([](const CarInstantiate3Way& s, CheckContext& ctx) {
        EnvCar::checkDirection(ctx, "direction", s.direction);
        // Checked in a prefab file too, unlike the car templates, which are only required once the
        // spawner is in a scene.
        checks::firstEntries(ctx, "WayPoints", s.WayPoints, kWayPoints, "spawn points drawn at random");
        if (checks::inScene(ctx))
          checks::firstEntries(ctx, "Cars", s.Cars, CarInstantiate::kTemplates, "car templates drawn at random");
      });
}

void CarInstantiate3Way::update() {
  elapsed += deltaTime();
  if (elapsed < kPeriod) return;
  elapsed = std::fmod(elapsed, kPeriod);
  Random& random = engine().random();
  // Both draws come before any waypoint test, so a period takes two numbers from the engine's
  // random source even when nothing spawns.
  int index = random.range(0, 4);
  int w = random.range(0, 3);
  if (static_cast<size_t>(w) >= WayPoints.size()) return;  // fewer than three waypoints set up
  SceneObject* point = WayPoints[static_cast<size_t>(w)].get();
  if (!point) return;
  spawnAmbientCar(scene(), Cars, index, point->node().position(), angle, direction);
}

}  // namespace haul
