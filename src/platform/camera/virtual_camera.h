// Virtual cameras: camera rigs with a priority; the highest live one drives
// the view (ties go to the one that came last). The view follows `follow`
// at `offset` (world axes, or the target's yaw when bindToTarget) and looks
// at `lookAt` (or `follow`) plus `lookOffset`. Without targets the rig's own
// node is the view.
#pragma once

#include "platform/object/component_type.h"

namespace haul {

class VirtualCamera : public Component {
  HAUL_COMPONENT(VirtualCamera)
 public:
  int priority = 10;
  float fieldOfView = 60;  // the lens, vertical degrees
  Handle<SceneObject> follow;
  Handle<SceneObject> lookAt;
  Vec3 offset{0, 8, -12};
  Vec3 lookOffset{0, 1, 4};
  bool bindToTarget = false;
  // Where this rig would put the camera now.
  void pose(Vec3& position, Quat& rotation) const;
  void onEnable() override;
  void onDisable() override;
};

// The main camera: the object whose node the camera system moves, with the
// view's lens. World-to-screen conversions use it.
class Camera : public Component {
  HAUL_COMPONENT(Camera)
 public:
  float fieldOfView = 60;
  float nearClip = 0.3f, farClip = 1000;
  void onEnable() override;
  void onDisable() override;
};

}  // namespace haul
