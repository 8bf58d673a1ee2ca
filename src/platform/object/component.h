// The base of every behaviour: attached to one scene object, called by the
// frame loop. See the frame order in platform/frame/engine.h.
//
// Callbacks (override what you need; the scene only calls the per-frame ones
// a type actually overrides):
//   awake()        once, when created (or when its object is first active)
//   onEnable()     each time it becomes enabled and active
//   start()        once, before its first update
//   update()       every frame while enabled and active
//   fixedUpdate()  every physics step (0.02 s) while enabled and active
//   lateUpdate()   every frame after tweens (cameras)
//   onDisable()    each time it stops being enabled and active
//   onDestroy()    once, when removed at the end of a frame or with its scene
//   onTrigger*/onCollisionEnter  physics reports with the other shape
//   onParticleTrigger()          particles entered one of its emitter's zones
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/object/handle.h"
#include "platform/object/scene_object.h"

namespace haul {

class Engine;
class Scene;
class Shape;
class Routine;
class Store;
class Input;
class TweenService;
class Log;
struct ComponentType;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  virtual const ComponentType& type() const = 0;

  SceneObject& object() const { return *object_; }
  Node& node() const { return object_->node(); }
  Scene& scene() const { return object_->scene(); }
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  bool isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }
  bool isPendingDestroy() const { return pendingDestroy_ || object_->isPendingDestroy(); }
  // Position in the order components were created (process-wide).
  uint64_t creationOrder() const { return order_; }

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void lateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // Told when this component or its object (or an ancestor) is marked for
  // destruction, which takes effect at the end of the frame; from then on the
  // frame passes skip it. For components that keep their own record of that.
  virtual void onMarkedForDestroy() {}
  virtual void onTriggerEnter(Shape& /*other*/) {}
  virtual void onTriggerStay(Shape& /*other*/) {}
  virtual void onTriggerExit(Shape& /*other*/) {}
  virtual void onCollisionEnter(Shape& /*other*/) {}
  virtual void onParticleTrigger() {}

  // A type may update the run of its components that stand next to each
  // other in the update list in one call, sparing a virtual call and the
  // same look-ups for each. The call checks takesPartInFrame() for each
  // component, does what update() would, and creates no components (the
  // list it is given must not move).
  struct UpdateEntry;
  using UpdateBatch = void (*)(const UpdateEntry* entries, std::size_t count);
  struct UpdateEntry {  // one place in the update list
    Component* component;
    UpdateBatch batch;  // the component's batch call, or none
  };
  virtual UpdateBatch updateBatch() const { return nullptr; }
  // Whether the frame passes call this component now: started, enabled,
  // active and not being destroyed. Kept as one flag in the component's own
  // bytes, made again whenever one of those changes (here or on the object),
  // so a pass over thousands of components never reads their objects.
  bool takesPartInFrame() const {
    HAUL_CONTRACT(takesPart_ == takesPartNow(), "a component's frame flag follows the flags it is made from");
    return takesPart_;
  }

  // --- conveniences for game code ---
  template <class T>
  T* getComponent() const {
    return object_->getComponent<T>();
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    return object_->getComponentInChildren<T>(includeInactive);
  }
  // Starts a routine owned by this component: it runs at once up to its first
  // wait and never resumes after this component is destroyed.
  void startRoutine(Routine routine);

  // Frame time: the frame's dt in frame callbacks, the fixed step in physics
  // callbacks. time(): the game clock (sum of frame times).
  float deltaTime() const;
  double time() const;
  float fixedDeltaTime() const;

  Store& store() const;
  Input& input() const;
  TweenService& tweens() const;
  Log& log() const;

 private:
  friend class SceneObject;
  friend class Scene;
  // What takesPartInFrame() answers, worked out from the flags themselves.
  bool takesPartNow() const {
    return !pendingDestroy_ && started_ && enabled_ && !object_->pendingDestroy_ && object_->activeInHierarchy_;
  }
  // Called after any of the flags takesPartNow() reads has changed.
  void refreshTakesPart() { takesPart_ = takesPartNow(); }
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran and onDisable has not
  bool pendingDestroy_ = false;
  bool takesPart_ = false;  // takesPartNow() as of its inputs' last change
  uint64_t order_ = 0;      // creation order
};

}  // namespace haul
