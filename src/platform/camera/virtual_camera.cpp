// Virtual camera rigs and the main camera marker.
#include "platform/camera/virtual_camera.h"

#include "platform/camera/camera_system.h"
#include "platform/frame/engine.h"

namespace haul {

// Registers rigs and main cameras with the camera system while they are enabled, and computes
// where a rig wants the view. The pose is worked out afresh from the optional targets at each
// call, without moving the rig's own node.
HAUL_REGISTER_COMPONENT(VirtualCamera)
void VirtualCamera::describe(TypeBuilder<VirtualCamera>& t) {
  t.field("priority", &VirtualCamera::priority)
      .field("fieldOfView", &VirtualCamera::fieldOfView)
      .field("follow", &VirtualCamera::follow)
      .field("lookAt", &VirtualCamera::lookAt)
      .field("offset", &VirtualCamera::offset)
      .field("lookOffset", &VirtualCamera::lookOffset)
      .field("bindToTarget", &VirtualCamera::bindToTarget);
}

void VirtualCamera::pose(Vec3& position, Quat& rotation) const {
  SceneObject* f = follow.get();
  SceneObject* l = lookAt.get();
  if (!f && !l) {
    position = node().position();
    rotation = node().rotation();
    return;
  }
  if (f) {
    Vec3 off = offset;
    if (bindToTarget) {
      Vec3 fwd = f->node().forward();
      // Only the yaw is taken, so the target's pitch and roll do not tilt the offset. A forward of
      // (1, 0, 0) gives 90 degrees, turning offset (0, 8, -12) into (-12, 8, 0).
      float yaw = std::atan2(fwd.x, fwd.z) * kRadToDeg;
      off = Quat::axisAngle(Vec3::up(), yaw).rotate(offset);
    }
    position = f->node().position() + off;
  } else {
    position = node().position();
  }
  // lookAt wins when both are set. lookOffset stays in world axes even with bindToTarget.
  SceneObject* target = l ? l : f;
  Vec3 aim = target->node().position() + lookOffset;
  rotation = Quat::lookRotation(aim - position);
}

void VirtualCamera::onEnable() {
  engine().cameras().add(*this);
}
void VirtualCamera::onDisable() {
  engine().cameras().remove(*this);
}

void Camera::onEnable() {
  engine().cameras().add(*this);
}
void Camera::onDisable() {
  engine().cameras().remove(*this);
}

HAUL_REGISTER_COMPONENT(Camera)
void Camera::describe(TypeBuilder<Camera>& t) {
  t.field("fieldOfView", &Camera::fieldOfView).field("nearClip", &Camera::nearClip).field("farClip", &Camera::farClip);
}

}  // namespace haul
