// View selection, blending and screen conversions.
#include "platform/camera/camera_system.h"

#include <algorithm>

#include "platform/camera/virtual_camera.h"
#include "platform/frame/engine.h"
#include "platform/object/scene.h"

namespace haul {

// Picks one view per frame from the registered rigs and main cameras, eases towards it when the
// chosen rig changes, and writes the result to the main camera's node. Rigs and cameras enter and
// leave through add and remove, and update checks their handles for null before use. The point
// conversions use the view stored by the last update.
VirtualCamera* CameraSystem::liveCamera() const {
  return live_.get();
}

void CameraSystem::sceneChanged() {
  live_ = nullptr;
  hasView_ = false;
  blendT_ = 1;
}

void CameraSystem::update(float dt) {
  Scene* s = engine_.activeScene();
  if (!s) return;
  // Registration order is creation order; ties go to the later rig.
  VirtualCamera* best = nullptr;
  for (auto& h : rigs_)
    if (VirtualCamera* v = h.get(); v && &v->scene() == s && (!best || v->priority >= best->priority)) best = v;
  Camera* main = nullptr;
  for (auto& h : mains_)
    if (Camera* c = h.get(); c && &c->scene() == s) {
      main = c;
      break;
    }

  // Starting from the current view leaves it unchanged when there is neither rig nor main camera.
  // A rig supplies pose and lens, while the clip planes come from the main camera.
  CameraView target = view_;
  if (best) {
    best->pose(target.position, target.rotation);
    target.fovY = best->fieldOfView;
  } else if (main) {
    target.position = main->node().position();
    target.rotation = main->node().rotation();
    target.fovY = main->fieldOfView;
  }
  if (main) {
    target.nearZ = main->nearClip;
    target.farZ = main->farClip;
  }
  if (best != live_.get()) {
    if (hasView_ && live_.isAssigned() && best) {
      // Blending from the view on show, not the old rig's pose, keeps a change in mid-blend free
      // of jumps.
      blendFrom_ = view_;
      blendT_ = 0;
    }
    live_ = best;
  }
  if (blendT_ < 1 && blendSeconds > 0) {
    blendT_ = blendT_ + dt / blendSeconds;
    if (blendT_ > 1 - 1e-5f) blendT_ = 1;  // float sums of 1/60 fall just short of 1
    // Smoothstep easing: blendT_ 0.25 gives 0.0625 * 2.5, about 0.156.
    float e = blendT_ * blendT_ * (3 - 2 * blendT_);
    view_.position = lerp(blendFrom_.position, target.position, e);
    view_.rotation = slerp(blendFrom_.rotation, target.rotation, e);
    view_.fovY = lerp(blendFrom_.fovY, target.fovY, e);
    view_.nearZ = target.nearZ;
    view_.farZ = target.farZ;
  } else {
    view_ = target;
  }
  hasView_ = true;
  if (main) {
    main->node().setPosition(view_.position);
    main->node().setRotation(view_.rotation);
  }
}

Vec3 CameraSystem::worldToScreenPoint(Vec3 world) const {
  Mat4 vp = view_.projection(kScreenWidth / kScreenHeight) * view_.view();
  float w = 1;
  Vec3 ndc = vp.project(world, &w);
  float depth = dot(world - view_.position, view_.rotation.rotate(Vec3::forward()));
  return {(ndc.x * 0.5f + 0.5f) * kScreenWidth, (ndc.y * 0.5f + 0.5f) * kScreenHeight, depth};
}

Vec3 CameraSystem::screenToWorldPoint(Vec3 screen) const {
  // The point at depth screen.z along the ray through the pixel.
  float nx = screen.x / kScreenWidth * 2 - 1, ny = screen.y / kScreenHeight * 2 - 1;
  float t = std::tan(view_.fovY * kDegToRad * 0.5f);
  // The ray keeps z at 1 and is not normalised, so scaling by screen.z gives depth along the view
  // direction, not distance. Pixel (540, 960) gives nx = ny = 0, straight ahead.
  Vec3 dirCam{nx * t * (kScreenWidth / kScreenHeight), ny * t, 1};
  Vec3 dir = view_.rotation.rotate(dirCam);
  return view_.position + dir * screen.z;
}

}  // namespace haul

namespace haul {

template <class T>
static void removeFrom(std::vector<Handle<T>>& v, T* x) {
  // Empty handles go too, because the sort in add dereferences every rig left.
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Handle<T>& h) { return !h || h.get() == x; }), v.end());
}

void CameraSystem::add(VirtualCamera& rig) {
  removeFrom(rigs_, &rig);
  rigs_.push_back(&rig);
  // Puts a re-enabled rig back in its creation place, which the tie rule in update relies on.
  std::stable_sort(rigs_.begin(), rigs_.end(), [](const Handle<VirtualCamera>& a, const Handle<VirtualCamera>& b) {
    return a->creationOrder() < b->creationOrder();
  });
}
void CameraSystem::remove(VirtualCamera& rig) {
  removeFrom(rigs_, &rig);
}
void CameraSystem::add(Camera& camera) {
  removeFrom(mains_, &camera);
  mains_.push_back(&camera);
}
void CameraSystem::remove(Camera& camera) {
  removeFrom(mains_, &camera);
}

}  // namespace haul
