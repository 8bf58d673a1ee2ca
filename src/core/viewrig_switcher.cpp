// Camera priority switching.
#include "core/viewrig_switcher.h"

#include "core/singleton.h"

namespace haul {

Handle<ViewrigSwitcher> ViewrigSwitcher::intance;

HAUL_REGISTER_COMPONENT(ViewrigSwitcher)
void ViewrigSwitcher::describe(TypeBuilder<ViewrigSwitcher>& t) {
  t.field("vcam1", &ViewrigSwitcher::vcam1)
      .field("vcam2", &ViewrigSwitcher::vcam2)
      .op("SwitchPriority", &ViewrigSwitcher::SwitchPriority);
}

void ViewrigSwitcher::awake() {
  makeSingleton(*this, intance);
}

void ViewrigSwitcher::SwitchPriority(bool maincam) {
  VirtualCamera* a = vcam1.get();
  VirtualCamera* b = vcam2.get();
  if (a) a->priority = maincam ? 0 : 1;
  if (b) b->priority = maincam ? 1 : 0;
}

}  // namespace haul
