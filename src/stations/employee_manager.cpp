// Employee manager: the first-run employee.
#include "stations/employee_manager.h"

#include "core/keys.h"
#include "core/path_follower.h"
#include "platform/object/scene.h"
#include "platform/path/road_path.h"
#include "platform/store/store.h"

namespace haul {

namespace {
// Decides in awake whether this is the first run and acts on that in start, which clones the
// employee at distance 0 of its road, hands the road to its follower and then marks the store.
void checkEmployeeManager(const EmployeeManager& m, CheckContext& ctx) {
  if (m.Emplooyes.empty() || !m.Emplooyes[0])
    ctx.problem("Emplooyes", "entry 0 must be the employee template");
  else if (!m.Emplooyes[0]->getComponent<PathFollower>())
    ctx.problem("Emplooyes/0", "the employee template needs a PathFollower");
  if (m.Paths.empty() || !m.Paths[0]) ctx.problem("Paths", "entry 0 must be the employee's road path");
}
}  // namespace

HAUL_REGISTER_COMPONENT(EmployeeManager)
void EmployeeManager::describe(TypeBuilder<EmployeeManager>& t) {
  t.field("Emplooyes", &EmployeeManager::Emplooyes)
      .field("Paths", &EmployeeManager::Paths)
      .check(&checkEmployeeManager);
}

void EmployeeManager::awake() {
  // Any stored value other than 0 counts as a run that has already happened.
  firstRun_ = store().getInt(keys::FirstTime) == 0;
}

void EmployeeManager::start() {
  if (!firstRun_) return;
  const SceneObject* tmpl = Emplooyes.empty() ? nullptr : Emplooyes[0].get();
  RoadPath* road = Paths.empty() ? nullptr : Paths[0].get();
  // With either one missing, no employee is cloned.
  if (tmpl && road) {
    PathPose start = road->path().poseAtDistance(0, EndOfPathInstruction::Stop);  // where its road begins
    SceneObject& e = scene().instantiate(*tmpl, start.position, start.rotation);
    e.node().setParent(&node(), true);
    if (PathFollower* f = e.getComponent<PathFollower>()) f->roadPath = road;
  }
  // Stands outside the template and road check, so the first run is used up even when nobody was
  // placed.
  store().setInt(keys::FirstTime, 1);
}

}  // namespace haul
