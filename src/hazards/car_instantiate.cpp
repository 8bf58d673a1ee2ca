// Spawning ambient cars in one lane.
#include "hazards/car_instantiate.h"

#include <cmath>

#include "core/check_rules.h"
#include "hazards/env_car.h"
#include "hazards/env_car_collider.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/util/random.h"

namespace haul {

// Adds up frame time and, once a period is over, draws one template index and hands it to
// spawnAmbientCar, which clones the template and sets up the clone. CarInstantiate3Way calls the
// same function, so a change to it affects both spawners. A missing template skips that spawn, and
// the timer simply runs on to the next period.
HAUL_REGISTER_COMPONENT(CarInstantiate)
void CarInstantiate::describe(TypeBuilder<CarInstantiate>& t) {
  t.field("elapsed", &CarInstantiate::elapsed)
      .field("Cars", &CarInstantiate::Cars)
      .field("direction", &CarInstantiate::direction)
      .field("angle", &CarInstantiate::angle)
      .check([](const CarInstantiate& s, CheckContext& ctx) {
        EnvCar::checkDirection(ctx, "direction", s.direction);
        // The car templates are the level's; a prefab file alone leaves them open.
        if (checks::inScene(ctx))
          checks::firstEntries(ctx, "Cars", s.Cars, kTemplates, "car templates drawn at random");
      });
}

SceneObject* spawnAmbientCar(Scene& scene, const std::vector<Handle<SceneObject>>& cars, int index, Vec3 position,
                             float yawDegrees, int direction) {
  if (index < 0 || static_cast<size_t>(index) >= cars.size()) return nullptr;
  SceneObject* tmpl = cars[static_cast<size_t>(index)].get();
  if (!tmpl) return nullptr;
  SceneObject& clone = scene.instantiate(*tmpl, position, Quat::euler(0, yawDegrees, 0));
  // Arms the clone at once, where a placed trigger would wait for the truck to enter it.
  if (EnvCarCollider* col = clone.getComponentInChildren<EnvCarCollider>()) col->isAct = true;
  if (EnvCar* car = clone.getComponent<EnvCar>()) car->direction = direction;
  return &clone;
}

void CarInstantiate::update() {
  elapsed += deltaTime();
  if (elapsed < kPeriod) return;
  // Keeps the overshoot so that spawns do not drift: 3.02 leaves 0.02. A single 7 s frame spawns
  // one car, not two, and leaves 1.
  elapsed = std::fmod(elapsed, kPeriod);
  int index = engine().random().range(0, 4);
  spawnAmbientCar(scene(), Cars, index, node().position(), static_cast<float>(angle), direction);
}

}  // namespace haul
