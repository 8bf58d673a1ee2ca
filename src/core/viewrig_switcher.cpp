// Camera priority switching.
#include "core/viewrig_switcher.h"

#include "core/check_rules.h"
#include "core/singleton.h"

namespace haul {

// Chooses between two cameras by giving one priority 1 and the other 0. The rule check runs on the
// scene's initial values, while SwitchPriority overwrites them during play. awake claims the
// shared static handle through makeSingleton, so a surplus switcher removes its own object.
Handle<ViewrigSwitcher> ViewrigSwitcher::intance;

namespace {

// Both cameras are switched at the end of a run, and the driving view must
// be the one shown until then.
void checkViewrigSwitcher(const ViewrigSwitcher& v, CheckContext& ctx) {
  if (!checks::inScene(ctx)) return;
  bool both = checks::required(ctx, "vcam1", v.vcam1, "the driving view's virtual camera");
  // The call stands left of && so that it runs even when vcam1 is missing, and both gaps get
  // reported.
  both = checks::required(ctx, "vcam2", v.vcam2, "the virtual camera shown once a run has ended") && both;
  // Equal priorities are reported too: 1 against 0 passes, 1 against 1 does not.
  if (both && v.vcam1.get() != v.vcam2.get() && v.vcam1.get()->priority <= v.vcam2.get()->priority)
    ctx.problem("vcam1", "starts at priority " + std::to_string(v.vcam1.get()->priority) + ", not above vcam2's " +
                             std::to_string(v.vcam2.get()->priority) + ", so the driving view would not show first");
  else if (both && v.vcam1.get() == v.vcam2.get())
    ctx.problem("vcam2", "is the same camera as vcam1; the end of a run switches between two cameras");
}

}  // namespace

HAUL_REGISTER_COMPONENT(ViewrigSwitcher)
void ViewrigSwitcher::describe(TypeBuilder<ViewrigSwitcher>& t) {
  t.field("vcam1", &ViewrigSwitcher::vcam1)
      .field("vcam2", &ViewrigSwitcher::vcam2)
      .op("SwitchPriority", &ViewrigSwitcher::SwitchPriority)
      .check(&checkViewrigSwitcher);
}

void ViewrigSwitcher::awake() {
  makeSingleton(*this, intance);
}

void ViewrigSwitcher::SwitchPriority(bool maincam) {
  VirtualCamera* a = vcam1.get();
  VirtualCamera* b = vcam2.get();
  // True lowers vcam1 to 0 and raises vcam2 to 1, which is the end-of-run view; false brings the
  // driving view back.
  if (a) a->priority = maincam ? 0 : 1;
  if (b) b->priority = maincam ? 1 : 0;
}

}  // namespace haul
