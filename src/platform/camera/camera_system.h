// Chooses the view each frame (step 6): the live virtual camera of highest
// priority drives the main camera; when the choice changes the view blends
// over blendSeconds (ease in-out). Also converts between world and screen
// points (reference pixels, origin bottom left) with the current view.
#pragma once

#include <vector>

#include "platform/object/handle.h"
#include "platform/render/render_list.h"

namespace haul {

class Engine;
class VirtualCamera;
class Camera;

class CameraSystem {
 public:
  explicit CameraSystem(Engine& engine) : engine_(engine) {}

  void update(float dt);
  // The active scene was replaced: its first view is a cut to its own live
  // camera, never a blend from a camera of the scene that went away.
  void sceneChanged();
  // Rigs and main cameras register while they are enabled and active, so
  // the per-frame choice does not search the scene.
  void add(VirtualCamera& rig);
  void remove(VirtualCamera& rig);
  void add(Camera& camera);
  void remove(Camera& camera);
  const CameraView& view() const { return view_; }
  VirtualCamera* liveCamera() const;
  bool blending() const { return blendT_ < 1; }
  float blendSeconds = 1.0f;

  // Screen size in reference pixels.
  static constexpr float kScreenWidth = 1080, kScreenHeight = 1920;
  // x, y in pixels; z: depth along the view direction in world units.
  Vec3 worldToScreenPoint(Vec3 world) const;
  Vec3 screenToWorldPoint(Vec3 screen) const;

 private:
  Engine& engine_;
  CameraView view_;
  Handle<VirtualCamera> live_;
  std::vector<Handle<VirtualCamera>> rigs_;
  std::vector<Handle<Camera>> mains_;
  CameraView blendFrom_;
  float blendT_ = 1;
  bool hasView_ = false;
};

}  // namespace haul
