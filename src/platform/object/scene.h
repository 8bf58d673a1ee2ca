// A scene: owns its scene objects and keeps the per-frame call lists.
//
// Iteration rules (what the frame loop relies on):
// - Call lists are in creation order. A pass walks the list as it stood when
//   the pass began: components created during a pass run from the next pass;
//   components destroyed or disabled during a pass are skipped.
// - Destruction is deferred: destroy() marks, flushDestroyed() (end of frame)
//   runs onDestroy and deletes, children before nothing else is touched. The
//   flush deletes only what still exists.
// - A template scene (the prefab library) holds objects that are never awake
//   and never updated; they exist to be cloned.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/object/component.h"
#include "platform/object/scene_object.h"
#include "platform/object/tag_list.h"

namespace haul {

class Engine;

class Scene {
 public:
  Scene(Engine& engine, std::string name, int buildIndex, bool isTemplateScene = false);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return *engine_; }
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  bool isTemplateScene() const { return templateScene_; }

  // Creates an empty object at the root. In a live scene its components wake
  // as they are added (see SceneObject::addComponent).
  SceneObject& createObject(const std::string& name);
  // Clones a template (a prefab root or any scene object) with its
  // descendants and components into this scene at a world position and
  // rotation, optionally under a parent (keeping that world placement).
  // References inside the cloned hierarchy point to the copies.
  SceneObject& instantiate(const SceneObject& original, Vec3 position, Quat rotation, Node* parent = nullptr);
  // Clone keeping the original's local placement under `parent`.
  SceneObject& instantiateUnder(const SceneObject& original, Node& parent);

  // Marks for removal at the end of the frame, with all descendants.
  void destroy(SceneObject& object);
  void destroy(Component& component);
  // Runs onDestroy and deletes everything marked. Called by the frame loop.
  void flushDestroyed();
  // Destroys every object now (scene unload).
  void destroyAll();

  // While loading: components are created but not woken. wakeAll() wakes
  // every component of active objects in creation order (awake, then
  // onEnable), as a freshly loaded scene does.
  void setDeferWake(bool defer) { deferWake_ = defer; }
  void wakeAll();
  // Recomputes every object's active-in-hierarchy flag from the active
  // flags and parents, without callbacks (used while a file is loaded).
  void recomputeActive();

  // --- lookups ---
  SceneObject* findByName(const std::string& name) const;
  SceneObject* findByFileId(const std::string& id) const;
  // Active objects with this tag (kept in an index, cheap enough per frame),
  // in the order they got the tag. The list is the scene's scratch space: it stays valid
  // until the next findWithTag call on this scene (checked in debug builds);
  // copy it into a std::vector to keep it.
  TagList findWithTag(const std::string& tag) const;
  int countWithTag(const std::string& tag) const;
  template <class T>
  T* findObjectOfType() const {
    for (Component* c : all_)
      if (c && !c->isPendingDestroy() && c->object().activeInHierarchy())
        if (auto* t = ComponentCast<T>::of(c)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findObjectsOfType() const {
    std::vector<T*> out;
    for (Component* c : all_)
      if (c && !c->isPendingDestroy() && c->object().activeInHierarchy())
        if (auto* t = ComponentCast<T>::of(c)) out.push_back(t);
    return out;
  }
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
  // Root objects in creation order.
  std::vector<SceneObject*> roots() const;

  // --- frame passes (called by the engine) ---
  void runStarts();
  void runUpdates();
  void runFixedUpdates();
  void runLateUpdates();
  size_t componentCount() const { return all_.size(); }

 private:
  friend class SceneObject;
  friend class Component;
  void registerComponent(Component& c);
  void wake(Component& c);
  void onActiveChanged(SceneObject& o);
  void onComponentEnabledChanged(Component& c);
  void retag(SceneObject& o, const std::string& oldTag);
  void unlistTag(SceneObject& o, const std::string& tag);
  void collectSubtree(SceneObject& o, std::vector<SceneObject*>& out);
  // Marks `o` and its descendants for removal with one structure stamp.
  static void markDoomed(SceneObject& o, uint64_t stamp);
  // Which per-frame lists a flush must compact (all_ and toStart_ always).
  struct ListsHit {
    bool update = false, fixed = false, late = false;
    uint64_t firstOrder = UINT64_MAX;  // creation order of the oldest doomed component
  };
  void compactLists(const ListsHit& hit);
  // An object made with its tag at once (clones).
  SceneObject& createObject(const std::string& name, const std::string& tag);
  // The index's list of a tag (made when missing).
  std::vector<SceneObject*>& tagList(const std::string& tag);
  // Sets the active-in-hierarchy flags below `o` from its own, without callbacks.
  static void fixActiveBelow(SceneObject& o);
  class SortedRemap;
  struct CloneLists;
  SceneObject* cloneTree(const SceneObject& src, SceneObject* dstParent, CloneLists& lists);
  template <class Fn>
  void runList(std::vector<Component*>& list, Fn&& fn);

  Engine* engine_;
  std::string name_;
  int buildIndex_;
  bool templateScene_;
  bool deferWake_ = false;
  bool listsDirty_ = false;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Component*> all_;                  // every component, creation order
  std::vector<Component::UpdateEntry> updates_;  // types with update()
  std::vector<Component*> fixed_;                // types with fixedUpdate()
  std::vector<Component*> late_;                 // types with lateUpdate()
  std::vector<Component*> toStart_;              // awake but not started
  std::vector<Handle<SceneObject>> destroyObjects_;
  std::vector<Handle<Component>> destroyComponents_;
  std::unordered_map<std::string, std::vector<SceneObject*>> tagIndex_;
  struct TagCache {
    std::string tag;
    std::vector<SceneObject*>* list = nullptr;
  };
  TagCache tagCache_[2];  // the lists of the last two tags asked for
  mutable std::vector<SceneObject*> tagScratch_;
  mutable uint64_t tagScratchStamp_ = 0;  // counts findWithTag calls: stale lists see another value
};

}  // namespace haul
