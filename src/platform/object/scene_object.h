// A scene object: name, tag, layer, active flag, a node and owned components.
//
// Objects are created and destroyed through their Scene. Destruction is
// deferred to the end of the frame (Scene::flushDestroyed); until then the
// object is still reachable but marked. Components are looked up by C++ type
// (base classes match, so getComponent<Shape>() finds a box shape).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object/component_cast.h"
#include "platform/object/handle.h"
#include "platform/object/node.h"

namespace haul {

class Component;
class Scene;
struct ComponentType;

class SceneObject : public Object {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject() override;

  Scene& scene() const { return *scene_; }
  Node& node() { return node_; }
  const Node& node() const { return node_; }

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(const std::string& tag);
  // Takes a view: the tags game code compares with are constants (keys.h),
  // which would otherwise each make a temporary string.
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    ++layerChanges_;
  }
  // Rises with every layer change of any object: the physics world's index
  // of shapes by layer is built anew when it moved.
  static uint64_t layerChanges() { return layerChanges_; }
  // The id the object had in its scene or prefab file ("" for clones).
  const std::string& fileId() const { return fileId_; }
  void setFileId(std::string id) { fileId_ = std::move(id); }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);
  bool isPendingDestroy() const { return pendingDestroy_; }

  // Structure stamps, drawn from one counter that only grows: an object's
  // stamp is the newest change to the structure of its subtree (an object
  // made, destroyed, activated, deactivated or moved to another parent or
  // place among its siblings; a component added, destroyed, enabled or
  // disabled). A list derived from a subtree when its root's stamp read S
  // still holds the same objects and components in the same order while the
  // root's stamp is S. Local placement does not count (see Node stamps).
  uint64_t structureStamp() const { return structureStamp_; }

  // Adds a component of type T (default-constructed); it wakes at once when
  // the object is active in a live scene.
  template <class T>
  T& addComponent() {
    auto c = std::make_unique<T>();
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  Component& addComponent(const ComponentType& type);

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>::of(c.get()); t && !isComponentDead(*c)) return t;
    return nullptr;
  }
  // This object first, then its descendants depth-first in child order.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (Node* ch : node_.children())
      if (auto* t = ch->object().getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  Component* getComponent(const ComponentType& type) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Node;
  friend class Component;
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = ComponentCast<T>::of(c.get()); t && !isComponentDead(*c)) out.push_back(t);
    for (Node* ch : node_.children()) ch->object().collectInChildren<T>(out, includeInactive);
  }
  static bool isComponentDead(const Component& c);
  void attach(std::unique_ptr<Component> c);
  void onParentChanged();
  void refreshActive(bool parentActive);
  // Raises the structure stamp of this object and every ancestor.
  void markStructureChanged();
  // After activeInHierarchy_ or pendingDestroy_ changed: the components'
  // frame flags follow (see Component::takesPartInFrame).
  void refreshComponentsTakePart();

  // The node's placement first (see Node), then the flags. The frame passes
  // do not read these: each component keeps what they mean for it (see
  // refreshComponentsTakePart).
  Node node_;
  Scene* scene_;
  int layer_ = 0;
  inline static uint64_t layerChanges_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  // Scratch marks of Scene::flushDestroyed (clear outside it): listed for
  // callbacks this flush, and removed from the scene this flush.
  bool flushListed_ = false;
  bool flushDead_ = false;
  uint64_t structureStamp_ = ++lastStructureStamp_;
  // One thread runs the engine; the counter is never shared across threads.
  static inline uint64_t lastStructureStamp_ = 0;
  std::string name_;
  std::string tag_ = "Untagged";
  std::string fileId_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace haul
