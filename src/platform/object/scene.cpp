// Scene: object ownership, wake/enable bookkeeping, call lists, deferred
// destruction, cloning and lookups.
#include "platform/object/scene.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/object/component_type.h"

namespace haul {
namespace {
uint64_t g_componentOrder = 0;
}

Scene::Scene(Engine& engine, std::string name, int buildIndex, bool isTemplateScene)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex), templateScene_(isTemplateScene) {}

Scene::~Scene() {
  destroyAll();
}

SceneObject& Scene::createObject(const std::string& name) {
  objects_.push_back(std::make_unique<SceneObject>(*this, name));
  SceneObject& o = *objects_.back();
  tagList(o.tag()).push_back(&o);
  return o;
}

SceneObject& Scene::createObject(const std::string& name, const std::string& tag) {
  objects_.push_back(std::make_unique<SceneObject>(*this, name));
  SceneObject& o = *objects_.back();
  if (tag != o.tag_) o.tag_ = tag;
  tagList(o.tag_).push_back(&o);
  return o;
}

std::vector<SceneObject*>& Scene::tagList(const std::string& tag) {
  // Objects are made and tagged in runs of the same few tags (a file's
  // "Untagged" objects, its cars): the last two lists are kept at hand.
  // The index's lists stay where they are while it holds them.
  for (TagCache& c : tagCache_)
    if (c.list && c.tag == tag) return *c.list;
  std::vector<SceneObject*>& list = tagIndex_[tag];
  tagCache_[1] = std::move(tagCache_[0]);
  tagCache_[0] = {tag, &list};
  return list;
}

void Scene::registerComponent(Component& c) {
  c.order_ = ++g_componentOrder;
  c.object().markStructureChanged();
  if (templateScene_) return;
  all_.push_back(&c);
  const ComponentType& t = c.type();
  if (t.hasUpdate) {
    updates_.push_back({&c, c.updateBatch()});
  }
  if (t.hasFixedUpdate) fixed_.push_back(&c);
  if (t.hasLateUpdate) late_.push_back(&c);
  if (!deferWake_ && c.object().activeInHierarchy()) wake(c);
}

void Scene::wake(Component& c) {
  if (templateScene_ || c.isPendingDestroy()) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.awake();
    if (c.isPendingDestroy()) return;  // e.g. a second singleton removed itself
  }
  if (c.enabled_ && c.object().activeInHierarchy() && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    c.onEnable();
    if (!c.started_) toStart_.push_back(&c);
  }
}

void Scene::wakeAll() {
  deferWake_ = false;
  // Components woken here may create more; those wake as they are made.
  std::vector<Component*> snapshot = all_;
  // A freshly loaded scene's components and objects are cold: each is asked
  // for a few steps ahead (the object once its component has come in).
  const size_t n = snapshot.size();
  for (size_t k = 0; k < n; ++k) {
    if (k + 8 < n) __builtin_prefetch(snapshot[k + 8]);
    if (k + 4 < n) __builtin_prefetch(&snapshot[k + 4]->object());
    Component* c = snapshot[k];
    if (c->object().activeInHierarchy()) wake(*c);
  }
}

void Scene::recomputeActive() {
  const size_t n = objects_.size();
  const uint64_t stamp = ++SceneObject::lastStructureStamp_;
  for (size_t k = 0; k < n; ++k) {
    if (k + 4 < n) __builtin_prefetch(objects_[k + 4].get());
    SceneObject& o = *objects_[k];
    o.structureStamp_ = stamp;
    if (!o.node_.parent()) {
      o.activeInHierarchy_ = o.activeSelf_;
      o.refreshComponentsTakePart();
      fixActiveBelow(o);
    }
  }
}

void Scene::fixActiveBelow(SceneObject& o) {
  for (Node* ch : o.node_.children()) {
    SceneObject& c = ch->object();
    c.activeInHierarchy_ = c.activeSelf_ && o.activeInHierarchy_;
    c.refreshComponentsTakePart();
    fixActiveBelow(c);
  }
}

void Scene::onActiveChanged(SceneObject& o) {
  if (templateScene_ || deferWake_) return;
  // By index over the components present now: a callback may add more
  // (they wake as they are added) without invalidating this walk.
  const size_t n = o.components_.size();
  for (size_t i = 0; i < n && i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.isPendingDestroy()) continue;
    if (o.activeInHierarchy()) {
      wake(c);
    } else if (c.enabledCalled_) {
      c.enabledCalled_ = false;
      c.onDisable();
    }
  }
}

void Scene::onComponentEnabledChanged(Component& c) {
  c.object().markStructureChanged();
  if (templateScene_ || deferWake_ || !c.object().activeInHierarchy()) return;
  if (c.enabled_) {
    wake(c);
  } else if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    c.onDisable();
  }
}

void Scene::unlistTag(SceneObject& o, const std::string& tag) {
  auto it = tagIndex_.find(tag);
  if (it == tagIndex_.end()) return;
  auto& v = it->second;
  // An object sits once in its tag's list, and is mostly retagged right
  // after it is made (scene files, clones) or destroyed soon after it is
  // made (popups, smoke): look from the back.
  auto at = std::find(v.rbegin(), v.rend(), &o);
  if (at != v.rend()) v.erase(std::next(at).base());
}

void Scene::retag(SceneObject& o, const std::string& oldTag) {
  unlistTag(o, oldTag);
  tagList(o.tag()).push_back(&o);
}

// ---- destruction -----------------------------------------------------------

void Scene::collectSubtree(SceneObject& o, std::vector<SceneObject*>& out) {
  out.push_back(&o);
  for (Node* ch : o.node().children()) collectSubtree(ch->object(), out);
}

void Scene::destroy(SceneObject& object) {
  if (object.pendingDestroy_) return;
  object.markStructureChanged();
  markDoomed(object, object.structureStamp_);
  destroyObjects_.push_back(&object);
}

// Marks a subtree in place: popups and smoke go every few frames, and a
// list of the subtree for each would be one more allocation each time.
void Scene::markDoomed(SceneObject& o, uint64_t stamp) {
  o.pendingDestroy_ = true;
  o.refreshComponentsTakePart();
  // Components that keep their own frame flags (path followers) hear of it now, not at the flush.
  for (auto& c : o.components_) c->onMarkedForDestroy();
  o.structureStamp_ = stamp;
  for (Node* ch : o.node_.children()) markDoomed(ch->object(), stamp);
}

void Scene::destroy(Component& component) {
  if (component.pendingDestroy_) return;
  component.pendingDestroy_ = true;
  component.takesPart_ = false;
  component.object().markStructureChanged();
  component.onMarkedForDestroy();
  destroyComponents_.push_back(&component);
}

void Scene::flushDestroyed() {
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    std::vector<Handle<SceneObject>> objs;
    objs.swap(destroyObjects_);
    std::vector<Handle<Component>> comps;
    comps.swap(destroyComponents_);

    // Callbacks first, while everything still exists.
    // A child destroyed before its parent stands in both subtrees: once each
    // (a mark on the object instead of a set of pointers).
    std::vector<SceneObject*> doomed;
    for (auto& h : objs)
      if (SceneObject* o = h.get()) collectSubtree(*o, doomed);
    std::erase_if(doomed, [](SceneObject* o) { return std::exchange(o->flushListed_, true); });
    for (SceneObject* o : doomed) o->flushListed_ = false;
    auto finish = [](Component& c) {
      if (!c.awoken_) return;
      if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.onDisable();
      }
      c.onDestroy();
    };
    // Which call lists hold a doomed component: only those are compacted.
    ListsHit hit;
    auto note = [&hit](const Component& c) {
      hit.firstOrder = std::min(hit.firstOrder, c.order_);
      const ComponentType& t = c.type();
      hit.update |= t.hasUpdate;
      hit.fixed |= t.hasFixedUpdate;
      hit.late |= t.hasLateUpdate;
    };
    for (SceneObject* o : doomed)
      for (auto& c : o->components_) {
        c->pendingDestroy_ = true;
        c->takesPart_ = false;
        note(*c);
        finish(*c);
      }
    std::vector<Component*> lone;
    for (auto& h : comps)
      if (Component* c = h.get()) {
        note(*c);
        if (!c->object().pendingDestroy_) {
          finish(*c);
          lone.push_back(c);
        }
      }

    compactLists(hit);

    // Then removal: single components, then whole objects (roots detach).
    for (Component* c : lone) {
      auto& v = c->object().components_;
      v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.get() == c; }), v.end());
    }
    // Every doomed subtree first, then one pass over the scene's objects, so a
    // frame that destroys many objects still walks the object list once; the
    // pass tests a mark on each object, no lookup.
    size_t dead = 0;
    std::vector<SceneObject*> sub;
    for (auto& h : objs) {
      SceneObject* root = h.get();
      if (!root || root->flushDead_) continue;
      root->node_.detachFromParent();
      sub.clear();
      collectSubtree(*root, sub);
      for (SceneObject* o : sub) {
        if (std::exchange(o->flushDead_, true)) continue;
        unlistTag(*o, o->tag());
        ++dead;
      }
    }
    if (dead > 0) std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& p) { return p->flushDead_; });
  }
}

void Scene::compactLists(const ListsHit& hit) {
  auto dead = [](Component* c) { return c == nullptr || c->isPendingDestroy(); };
  // The call lists are in creation order and only ever appended to, so
  // nothing before the oldest doomed component needs looking at: what dies
  // is mostly new (popups, smoke), and the scan stays at the tail.
  auto compact = [&](auto& list, auto component) {
    auto from = std::partition_point(list.begin(), list.end(),
                                     [&](const auto& e) { return component(e)->order_ < hit.firstOrder; });
    list.erase(std::remove_if(from, list.end(), [&](const auto& e) { return dead(component(e)); }), list.end());
  };
  auto self = [](Component* c) { return c; };
  compact(all_, self);
  std::erase_if(toStart_, dead);  // in wake order, and short
  if (hit.fixed) compact(fixed_, self);
  if (hit.late) compact(late_, self);
  if (hit.update) compact(updates_, [](const Component::UpdateEntry& e) { return e.component; });
}

void Scene::destroyAll() {
  // A large scene's objects and components are cold by the time it goes:
  // each pass asks for them a few steps ahead, so it does not wait on each.
  const size_t objectCount = objects_.size();
  for (size_t k = 0; k < objectCount; ++k) {
    if (k + 8 < objectCount) __builtin_prefetch(objects_[k + 8].get());
    objects_[k]->pendingDestroy_ = true;
  }
  std::vector<Component*> comps = all_;
  const size_t componentCount = comps.size();
  // Every object is marked: no component takes part any more, also for the
  // callbacks below that ask about others.
  for (Component* c : comps) c->takesPart_ = false;
  for (size_t k = 0; k < componentCount; ++k) {
    if (k + 8 < componentCount) __builtin_prefetch(comps[k + 8]);
    Component* c = comps[k];
    if (!c->awoken_) continue;
    c->pendingDestroy_ = true;
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->onDisable();
    }
    c->onDestroy();
  }
  all_.clear();
  updates_.clear();
  fixed_.clear();
  late_.clear();
  toStart_.clear();
  destroyObjects_.clear();
  destroyComponents_.clear();
  tagIndex_.clear();
  tagCache_[0] = tagCache_[1] = {};
  // Children first, so no node ever points at a deleted parent.
  while (!objects_.empty()) {
    const size_t left = objects_.size();
    if (left > 8) __builtin_prefetch(objects_[left - 9].get());
    if (left > 4)
      for (const auto& c : objects_[left - 5]->components_) __builtin_prefetch(c.get());
    objects_.back()->node_.parent_ = nullptr;
    objects_.back()->node_.children_.clear();
    objects_.pop_back();
  }
}

// ---- cloning ---------------------------------------------------------------

// Originals to copies, sorted by original once the clone is made: a prefab
// instance is a handful of objects, and a scene file makes thousands of
// instances, so a sorted array beats a hash map built for each.
class Scene::SortedRemap : public RefRemap {
 public:
  std::vector<std::pair<const Object*, Object*>> map;
  void add(const Object* original, Object* copy) { map.emplace_back(original, copy); }
  void sort() { std::sort(map.begin(), map.end()); }
  Object* remap(Object* o) const override {
    if (!o) return nullptr;
    auto it = std::lower_bound(map.begin(), map.end(), o,
                               [](const std::pair<const Object*, Object*>& e, const Object* k) { return e.first < k; });
    return it != map.end() && it->first == o ? it->second : o;
  }
};

struct Scene::CloneLists {
  SortedRemap remap;
  std::vector<std::pair<const SceneObject*, SceneObject*>> pairs;  // creation order
};

namespace {
// The objects and components of a hierarchy, counted ahead so that the
// clone's lists are allocated once.
size_t countForClone(const SceneObject& o) {
  size_t n = 1 + o.components().size();
  for (const Node* ch : o.node().children()) n += countForClone(ch->object());
  return n;
}
}  // namespace

SceneObject* Scene::cloneTree(const SceneObject& src, SceneObject* dstParent, CloneLists& lists) {
  SceneObject& dst = createObject(src.name(), src.tag());
  dst.layer_ = src.layer_;
  dst.activeSelf_ = src.activeSelf_;
  dst.node_.pos_ = src.node_.pos_;
  dst.node_.rot_ = src.node_.rot_;
  dst.node_.scale_ = src.node_.scale_;
  if (dstParent) {
    dst.node_.parent_ = &dstParent->node_;
    dstParent->node_.children_.push_back(&dst.node_);
  }
  dst.activeInHierarchy_ = dst.activeSelf_ && (!dstParent || dstParent->activeInHierarchy_);
  lists.remap.add(&src, &dst);
  lists.pairs.push_back({&src, &dst});
  dst.components_.reserve(src.components_.size());
  for (auto& c : src.components_) {
    if (c->pendingDestroy_) continue;
    Component& copy = dst.addComponent(c->type());
    copy.enabled_ = c->enabled_;
    copy.refreshTakesPart();
    lists.remap.add(c.get(), &copy);
  }
  dst.node_.children_.reserve(src.node_.children_.size());
  for (Node* ch : src.node_.children()) cloneTree(ch->object(), &dst, lists);
  // Made after its children: the newest change of its subtree.
  dst.structureStamp_ = ++SceneObject::lastStructureStamp_;
  return &dst;
}

SceneObject& Scene::instantiate(const SceneObject& original, Vec3 position, Quat rotation, Node* parent) {
  CloneLists lists;
  const size_t parts = countForClone(original);
  lists.remap.map.reserve(parts);
  lists.pairs.reserve(parts);
  auto& pairs = lists.pairs;
  bool wasDeferred = deferWake_;
  deferWake_ = true;
  // Objects and components first, with wake held back...
  SceneObject* root = cloneTree(original, nullptr, lists);
  lists.remap.sort();
  const RefRemap& remap = lists.remap;
  // ...then fields, with references inside the clone pointing at the copies...
  for (auto& [src, dst] : pairs)
    for (size_t i = 0; i < src->components_.size(); ++i) {
      const Component& from = *src->components_[i];
      if (from.pendingDestroy_) continue;
      Component* to = static_cast<Component*>(remap.remap(const_cast<Component*>(&from)));
      for (auto& f : from.type().fields) f.copy(*to, from, remap);
    }
  root->node_.pos_ = position;
  root->node_.rot_ = rotation;
  if (parent) {
    root->node_.setParent(parent, true);
  }
  root->activeInHierarchy_ = root->activeSelf_ && (!parent || parent->object().activeInHierarchy_);
  root->refreshComponentsTakePart();
  fixActiveBelow(*root);
  root->markStructureChanged();
  deferWake_ = wasDeferred;
  // ...then wake, in creation order.
  if (!deferWake_ && !templateScene_)
    for (auto& [src, dst] : pairs)
      if (dst->activeInHierarchy_)
        for (auto& c : dst->components_) wake(*c);
  return *root;
}

SceneObject& Scene::instantiateUnder(const SceneObject& original, Node& parent) {
  Vec3 lp = original.node().localPosition();
  Quat lr = original.node().localRotation();
  SceneObject& o = instantiate(original, Vec3{}, Quat{}, nullptr);
  o.node().setParent(&parent, false);
  o.node().setLocalPosition(lp);
  o.node().setLocalRotation(lr);
  return o;
}

// ---- lookups ---------------------------------------------------------------

SceneObject* Scene::findByName(const std::string& name) const {
  for (auto& o : objects_)
    if (o->name() == name && o->activeInHierarchy() && !o->pendingDestroy_) return o.get();
  return nullptr;
}

SceneObject* Scene::findByFileId(const std::string& id) const {
  for (auto& o : objects_)
    if (o->fileId() == id && !o->pendingDestroy_) return o.get();
  return nullptr;
}

TagList Scene::findWithTag(const std::string& tag) const {
  ++tagScratchStamp_;
  tagScratch_.clear();
  auto it = tagIndex_.find(tag);
  if (it != tagIndex_.end())
    for (SceneObject* o : it->second)
      if (o->activeInHierarchy() && !o->pendingDestroy_) tagScratch_.push_back(o);
  return TagList(tagScratch_, tagScratchStamp_);
}

int Scene::countWithTag(const std::string& tag) const {
  auto it = tagIndex_.find(tag);
  if (it == tagIndex_.end()) return 0;
  int n = 0;
  for (SceneObject* o : it->second)
    if (o->activeInHierarchy() && !o->pendingDestroy_) ++n;
  return n;
}

std::vector<SceneObject*> Scene::roots() const {
  std::vector<SceneObject*> out;
  for (auto& o : objects_)
    if (!o->node().parent()) out.push_back(o.get());
  return out;
}

// ---- passes ----------------------------------------------------------------

template <class Fn>
void Scene::runList(std::vector<Component*>& list, Fn&& fn) {
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (c->takesPartInFrame()) fn(*c);
  }
}

void Scene::runStarts() {
  if (toStart_.empty()) return;
  std::vector<Component*> batch;
  batch.swap(toStart_);
  for (Component* c : batch) {
    if (c->started_ || c->isPendingDestroy() || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->refreshTakesPart();
    c->start();
  }
}

void Scene::runUpdates() {
  // As runList, except that a run of neighbours with one batch call goes to
  // that call at once. Components created meanwhile run from the next pass.
  const size_t n = updates_.size();
  for (size_t i = 0; i < n;) {
    if (Component::UpdateBatch batch = updates_[i].batch) {
      size_t end = i + 1;
      while (end < n && updates_[end].batch == batch) ++end;
      batch(updates_.data() + i, end - i);
      i = end;
      continue;
    }
    Component* c = updates_[i++].component;
    if (c->takesPartInFrame()) c->update();
  }
}
void Scene::runFixedUpdates() {
  runList(fixed_, [](Component& c) { c.fixedUpdate(); });
}
void Scene::runLateUpdates() {
  runList(late_, [](Component& c) { c.lateUpdate(); });
}

}  // namespace haul
