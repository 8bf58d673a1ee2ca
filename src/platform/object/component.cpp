// Component conveniences that reach the engine's services.
#include "platform/object/component.h"

#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/routine/routine.h"

namespace haul {

// Forwards a component's requests to the engine, reached through its object's scene, so these
// calls need a component already attached to an object.
Engine& Component::engine() const {
  return object_->scene().engine();
}

void Component::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  // Refreshed before the scene is told, so code run by the notification does not meet a stale
  // frame flag.
  refreshTakesPart();
  scene().onComponentEnabledChanged(*this);
}

void Component::startRoutine(Routine routine) {
  // A component marked for destruction starts nothing; the routine is dropped.
  if (isPendingDestroy()) return;
  engine().routines().start(*this, std::move(routine));
}

float Component::deltaTime() const {
  return engine().deltaTime();
}
double Component::time() const {
  return engine().time();
}
float Component::fixedDeltaTime() const {
  return engine().fixedDeltaTime();
}
Store& Component::store() const {
  return engine().store();
}
Input& Component::input() const {
  return engine().input();
}
TweenService& Component::tweens() const {
  return engine().tweens();
}
Log& Component::log() const {
  return engine().log();
}

}  // namespace haul
