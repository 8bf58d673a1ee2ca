// Scene objects: activation, tags and attached components.
#include "platform/object/scene_object.h"

#include "platform/object/component.h"
#include "platform/object/component_type.h"
#include "platform/object/scene.h"

namespace haul {

// Keeps an object's active flag, tag and components in step with its scene. A change of activation
// or parent first stamps this object and its ancestors, then recomputes the flag downwards from
// the parent's, telling the scene about each object whose flag flips. Tags and new components are
// likewise stored here before the scene hears of them.
SceneObject::SceneObject(Scene& scene, std::string name) : node_(*this), scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

bool SceneObject::isComponentDead(const Component& c) {
  return c.pendingDestroy_;
}

void SceneObject::setTag(const std::string& tag) {
  if (tag == tag_) return;
  // Kept because retag() needs the former tag after tag_ already holds the new one.
  std::string old = tag_;
  tag_ = tag;
  scene_->retag(*this, old);
}

void SceneObject::setActive(bool active) {
  if (active == activeSelf_) return;
  activeSelf_ = active;
  markStructureChanged();
  Node* p = node_.parent();
  refreshActive(p ? p->object().activeInHierarchy() : true);
}

void SceneObject::markStructureChanged() {
  const uint64_t stamp = ++lastStructureStamp_;
  for (SceneObject* o = this; o; o = o->node_.parent() ? &o->node_.parent()->object() : nullptr)
    o->structureStamp_ = stamp;
}

void SceneObject::refreshComponentsTakePart() {
  for (auto& c : components_) c->refreshTakesPart();
}

void SceneObject::onParentChanged() {
  markStructureChanged();
  Node* p = node_.parent();
  refreshActive(p ? p->object().activeInHierarchy() : true);
}

void SceneObject::refreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  // An unchanged flag ends the walk, as nothing below can differ: activating a child under an
  // inactive parent stops here.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  refreshComponentsTakePart();
  scene_->onActiveChanged(*this);
  for (Node* ch : node_.children()) ch->object().refreshActive(now);
}

void SceneObject::attach(std::unique_ptr<Component> c) {
  // Set before registration, which may wake the component at once.
  c->object_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  scene_->registerComponent(ref);
}

Component& SceneObject::addComponent(const ComponentType& type) {
  auto c = type.create();
  Component& ref = *c;
  attach(std::move(c));
  return ref;
}

Component* SceneObject::getComponent(const ComponentType& type) const {
  // Matches the exact type, unlike the template lookup, which accepts base classes too.
  for (auto& c : components_)
    if (&c->type() == &type && !c->pendingDestroy_) return c.get();
  return nullptr;
}

}  // namespace haul
