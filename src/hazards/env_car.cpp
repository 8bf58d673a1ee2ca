// Ambient cars driving along an axis.
#include "hazards/env_car.h"

#include <typeinfo>

#include "core/player_controller.h"
#include "core/pose_if_changed.h"
#include "platform/object/scene.h"

namespace haul {

HAUL_REGISTER_COMPONENT(EnvCar)
void EnvCar::describe(TypeBuilder<EnvCar>& t) {
  t.field("direction", &EnvCar::direction).field("isAct", &EnvCar::isAct).check([](const EnvCar& c, CheckContext& ctx) {
    checkDirection(ctx, "direction", c.direction);
  });
}

bool EnvCar::runAllowsTraffic(const PlayerController* player) {
  using S = PlayerController::PlayerState;
  return player && (player->playerstate == S::Prepare || player->playerstate == S::Playing);
}

void EnvCar::drive(Node& node, int code, float speed, float dt) {
  // A car standing still (direction code 0, or a template parked out of
  // sight) leaves its node untouched.
  Vec3 p = node.position();
  setPositionIfChanged(node, moveTowards(p, p + directionOffset(code), speed * dt));
}

void EnvCar::checkDirection(CheckContext& ctx, const char* field, int code) {
  if (code < 0 || code > 5)
    ctx.problem(field, "must be a direction code from 0 (stand still) to 5 (it is " + std::to_string(code) + ")");
}

void EnvCar::start() {
  isAct = true;
  player = scene().findObjectOfType<PlayerController>();
}

void EnvCar::update() {
  if (isAct && runAllowsTraffic(player.get())) drive(node(), direction, speed, deltaTime());
}

Component::UpdateBatch EnvCar::updateBatch() const {
  // A type derived from EnvCar updates on its own.
  return typeid(*this) == typeid(EnvCar) ? &driveRun : nullptr;
}

void EnvCar::driveRun(const UpdateEntry* cars, std::size_t count) {
  const float dt = cars[0].component->deltaTime();  // the frame's, the same for every car
  // Every car of a level names the same player: it is looked up once while
  // the handles agree (driving moves nodes only, so nothing is destroyed
  // within the run).
  Handle<PlayerController> seen;
  bool traffic = false;
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = cars[i].component;
    if (!c->takesPartInFrame()) continue;
    auto* car = static_cast<EnvCar*>(c);
    if (!car->isAct) continue;
    if (!(car->player == seen)) {
      seen = car->player;
      traffic = runAllowsTraffic(seen.get());
    }
    if (traffic) drive(car->node(), car->direction, car->speed, dt);
  }
}

}  // namespace haul
