// Owns the scene's two virtual cameras and switches from the driving view
// to the end-of-run view by their priorities.
#pragma once

#include "platform/camera/virtual_camera.h"
#include "platform/object/component_type.h"

namespace haul {

class ViewrigSwitcher : public Component {
  HAUL_COMPONENT(ViewrigSwitcher)
 public:
  static Handle<ViewrigSwitcher> intance;
  Handle<VirtualCamera> vcam1;
  Handle<VirtualCamera> vcam2;

  void SwitchPriority(bool maincam);
  void awake() override;
};

}  // namespace haul
