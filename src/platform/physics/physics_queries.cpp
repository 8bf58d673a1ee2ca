// Physics queries: ray casts and sphere overlaps against layer masks.
#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/object/scene_object.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/shape_queries.h"

namespace haul {

namespace {

const ObjRec* recOf(const btCollisionObject* co) {
  return co ? static_cast<const ObjRec*>(co->getUserPointer()) : nullptr;
}

bool onLayers(const ShapeRec& s, uint32_t mask) {
  const int layer = s.shape->object().layer();
  return layer >= 0 && layer < 32 && ((mask >> layer) & 1u) != 0;
}

struct RayCollector : btCollisionWorld::RayResultCallback {
  uint32_t mask;
  const BodyRec* ignore;
  bool hitTriggers;
  const ShapeRec* best = nullptr;
  btVector3 normal{0, 0, 0};
  RayCollector(uint32_t m, const BodyRec* ig, bool trig) : mask(m), ignore(ig), hitTriggers(trig) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const ObjRec* o = recOf(co);
    if (!o || (ignore && o->body == ignore)) return false;
    return hitTriggers || co->hasContactResponse();
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const ObjRec* o = recOf(r.m_collisionObject);
    const ShapeRec* s = o ? o->shapeAt(r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1) : nullptr;
    if (!s || !onLayers(*s, mask) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    best = s;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* probe;
  uint32_t mask;
  std::vector<const ShapeRec*> found;
  OverlapCollector(const btCollisionObject* p, uint32_t m) : probe(p), mask(m) {}

  // Objects with no shape on the mask are skipped before the narrow phase:
  // they could add nothing, and the contact test against a large trigger
  // the probe sits in is the expensive part of a query.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ObjRec* o = recOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!o) return false;
    if (!o->isCompound()) return o->single && onLayers(*o->single, mask);
    for (const ShapeRec* s : o->children)
      if (s && onLayers(*s, mask)) return true;
    return false;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0) return 0;
    const bool probeFirst = w0->getCollisionObject() == probe;
    const ObjRec* o = recOf(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject());
    if (!o) return 0;
    const ShapeRec* s = o->shapeAt(o->isCompound() ? (probeFirst ? index1 : index0) : -1);
    if (s && onLayers(*s, mask)) found.push_back(s);
    return 0;
  }
};

}  // namespace

bool PhysicsWorld::Impl::raycast(Vec3 origin, Vec3 dir, float maxDistance, uint32_t layerMask, const BodyRec* ignore,
                                 bool hitTriggers, RaycastHit* hit) {
  prepareForQuery();
  const Vec3 d = normalize(dir);
  if (d == Vec3{} || !(maxDistance > 0)) return false;
  const float len = std::min(maxDistance, 1e6f);
  const btVector3 from = toBt(origin), to = toBt(origin + d * len);
  RayCollector cb(layerMask, ignore, hitTriggers);
  world->rayTest(from, to, cb);
  if (!cb.best) return false;
  if (hit) {
    hit->shape = cb.best->shape;
    hit->distance = cb.m_closestHitFraction * len;
    hit->point = origin + d * hit->distance;
    hit->normal = normalize(toVec(cb.normal));
  }
  return true;
}

namespace {

// The children of a compound whose bounds meet a probe's (compound space).
struct ProbeTreeHits : btDbvt::ICollide {
  std::vector<int>& out;
  explicit ProbeTreeHits(std::vector<int>& o) : out(o) {}
  void Process(const btDbvtNode* leaf) override { out.push_back(leaf->dataAsInt); }
};

// Compounds with more children than this are searched through their tree
// of child bounds; smaller ones child by child.
constexpr int kProbeTreeFrom = 8;

}  // namespace

// Every object the broadphase finds near the probe is answered shape by
// shape with the exact tests of shape_queries.h; Bullet's contact test is
// only asked about shape kinds those do not know.
struct PhysicsWorld::Impl::SphereProbe {
  Impl& impl;
  btVector3 centre;
  btScalar radius;
  uint32_t mask;
  bool firstOnly;
  std::vector<const ShapeRec*>& found;
  // The most a point turned into a child's frame through its compound's
  // pose and then its own can differ from one turned through their product:
  // a few roundings of the coordinates' size.
  btScalar tolerance;
  SphereProbe(Impl& i, const btVector3& c, btScalar r, uint32_t m, bool first)
      : impl(i),
        centre(c),
        radius(r),
        mask(m),
        firstOnly(first),
        found(i.probeFound_),
        tolerance(btScalar(1e-3) + btScalar(1e-5) * (std::fabs(c.x()) + std::fabs(c.y()) + std::fabs(c.z()) + r)) {}

  // Whether the probe is farther from a shape's centre than the shape's
  // reach (its bounding radius) and its own radius, with room for rounding
  // and for the smallest Bullet shapes: then no exact test can find them
  // touching (a probe near a turned shape's bounds' corner).
  bool surelyApart(const btVector3& probeCentre, const btVector3& shapeCentre, float reach) const {
    const btScalar r = (reach + radius) * btScalar(1.0001) + btScalar(2e-3);
    return (probeCentre - shapeCentre).length2() > r * r;
  }

  // A broadphase leaf whose bounds meet the probe's.
  void process(const btBroadphaseProxy* proxy) {
    const auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const ObjRec* o = recOf(co);
    if (!o) return;
    if (!o->isCompound()) {
      const ShapeRec* s = o->single;
      if (!s || !onLayers(*s, mask)) return;
      if (surelyApart(centre, co->getWorldTransform().getOrigin(), s->reach)) return;
      const ProbeAnswer a = sphereMeetsConvex(*co->getCollisionShape(), co->getWorldTransform(), centre, radius);
      if (a == ProbeAnswer::Overlaps) found.push_back(s);
      if (a == ProbeAnswer::Unknown) impl.probeWithBullet(co, centre, radius, mask);
      return;
    }
    const btCompoundShape* c = o->compound.get();
    if (!c || co->getCollisionShape() != c) return;
    const int n = c->getNumChildShapes();
    const btTransform& cw = co->getWorldTransform();
    const size_t before = found.size();
    // The probe's centre in the compound's frame: each child is first
    // tested there, without placing it in the world; only an answer within
    // rounding of the child's surface is left to the test in the world.
    const btVector3 inCompound = cw.invXform(centre);
    auto test = [&](int i) {
      const ShapeRec* s = o->shapeAt(i);
      if (!s || !onLayers(*s, mask)) return true;
      const btTransform& ct = c->getChildTransform(i);
      ProbeAnswer a = sphereMeetsConvexClearly(*c->getChildShape(i), ct.invXform(inCompound), radius, tolerance);
      if (a == ProbeAnswer::Unknown) a = sphereMeetsConvex(*c->getChildShape(i), cw * ct, centre, radius);
      if (a == ProbeAnswer::Overlaps) found.push_back(s);
      return a != ProbeAnswer::Unknown;
    };
    bool known = true;
    const btDbvt* tree = c->getDynamicAabbTree();
    if (n > kProbeTreeFrom && tree && tree->m_root) {
      std::vector<int>& hits = impl.probeChildren_;
      hits.clear();
      const btVector3 r(radius, radius, radius);
      ProbeTreeHits collect(hits);
      tree->collideTVNoStackAlloc(tree->m_root, btDbvtVolume::FromMM(inCompound - r, inCompound + r), impl.treeStack_,
                                  collect);
      for (int i : hits)
        if (i >= 0 && i < n && !test(i)) known = false;
    } else {
      for (int i = 0; i < n; ++i)
        if (!test(i)) known = false;
    }
    if (!known) {  // a shape kind without an exact test: Bullet answers for the whole compound
      found.resize(before);
      impl.probeWithBullet(co, centre, radius, mask);
    }
  }
};

void PhysicsWorld::Impl::probeWithBullet(const btCollisionObject* co, const btVector3& centre, btScalar radius,
                                         uint32_t layerMask) {
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
  OverlapCollector cb(&probe, layerMask);
  world->contactPairTest(&probe, const_cast<btCollisionObject*>(co), cb);
  probeFound_.insert(probeFound_.end(), cb.found.begin(), cb.found.end());
}

void PhysicsWorld::Impl::buildLayerIndex() {
  for (auto& list : layerObjs_) list.clear();
  const uint64_t build = ++layerIndexBuild_;
  for (const auto& sp : shapes_) {
    if (!sp || !sp->obj || !sp->obj->inWorld) continue;
    const int layer = sp->shape->object().layer();
    if (layer < 0 || layer >= 32) continue;  // no mask holds it
    ObjRec& o = *sp->obj;
    if (o.layerIndexBuild != build) {
      o.layerIndexBuild = build;
      o.layerBits = 0;
    }
    const uint32_t bit = 1u << layer;
    if ((o.layerBits & bit) != 0) continue;
    o.layerBits |= bit;
    layerObjs_[static_cast<size_t>(layer)].push_back(&o);
  }
  layerIndexDirty_ = false;
  layerIndexLayers_ = SceneObject::layerChanges();
}

void PhysicsWorld::Impl::refreshLayerIndex() {
  if (layerIndexDirty_ || layerIndexLayers_ != SceneObject::layerChanges()) buildLayerIndex();
}

namespace {
// A probe whose layers list more objects than this searches the broadphase
// instead, whose tree skips the far ones in bulk.
constexpr size_t kIndexedProbeMost = 48;
}  // namespace

void PhysicsWorld::Impl::probeSphere(Vec3 centre, float radius, uint32_t layerMask, bool firstOnly) {
  prepareForQuery();
  probeFound_.clear();
  const btScalar r = std::max(radius, 1e-4f);
  const btVector3 c = toBt(centre), extent(r, r, r);
  SphereProbe probe(*this, c, r, layerMask, firstOnly);
  const btDbvtVolume bounds = btDbvtVolume::FromMM(c - extent, c + extent);
  // The objects on the mask's layers, each tested against its broadphase
  // leaf's bounds as the tree search below tests it: the same objects
  // reach the exact tests, in another order (sorted below; a first-only
  // probe answers only whether there is one).
  refreshLayerIndex();
  size_t listed = 0;
  for (uint32_t m = layerMask; m != 0; m &= m - 1)
    listed += layerObjs_[static_cast<size_t>(std::countr_zero(m))].size();
  if (listed <= kIndexedProbeMost) {
    for (uint32_t m = layerMask; m != 0; m &= m - 1)
      for (const ObjRec* o : layerObjs_[static_cast<size_t>(std::countr_zero(m))]) {
        // An object listed under two of the mask's layers is tested twice;
        // the sort below keeps each shape once.
        const auto* proxy = static_cast<const btDbvtProxy*>(o->co->getBroadphaseHandle());
        if (!proxy || !proxy->leaf || !Intersect(proxy->leaf->volume, bounds)) continue;
        probe.process(proxy);
        if (firstOnly && !probeFound_.empty()) return;
      }
  } else {
    searchBroadphase(probe, bounds, firstOnly);
  }
  if (firstOnly) return;
  // Registration order, each shape once.
  std::sort(probeFound_.begin(), probeFound_.end(), [](const ShapeRec* a, const ShapeRec* b) { return a->id < b->id; });
  probeFound_.erase(std::unique(probeFound_.begin(), probeFound_.end()), probeFound_.end());
}

void PhysicsWorld::Impl::searchBroadphase(SphereProbe& probe, const btDbvtVolume& bounds, bool firstOnly) {
  // The broadphase's two trees (moving and resting proxies), searched as its
  // own bounds test does, on a kept stack instead of one allocated per call.
  // A probe that wants only the first shape stops at it: most of the probes
  // that meet something meet a moving body, found before the resting tree,
  // the larger one, is searched at all.
  for (const btDbvt& set : broadphase->m_sets) {
    if (firstOnly && !probeFound_.empty()) return;
    if (!set.m_root) continue;
    probeStack_.resize(0);
    probeStack_.push_back(set.m_root);
    do {
      const btDbvtNode* n = probeStack_[probeStack_.size() - 1];
      probeStack_.pop_back();
      if (!Intersect(n->volume, bounds)) continue;
      if (n->isinternal()) {
        probeStack_.push_back(n->childs[0]);
        probeStack_.push_back(n->childs[1]);
      } else {
        probe.process(static_cast<const btBroadphaseProxy*>(n->data));
        if (firstOnly && !probeFound_.empty()) return;
      }
    } while (probeStack_.size() > 0);
  }
}

void PhysicsWorld::Impl::overlapSphere(Vec3 centre, float radius, uint32_t layerMask, std::vector<Shape*>& out) {
  probeSphere(centre, radius, layerMask, false);
  out.clear();
  for (const ShapeRec* s : probeFound_) out.push_back(s->shape);
}

bool PhysicsWorld::Impl::checkSphere(Vec3 centre, float radius, uint32_t layerMask) {
  probeSphere(centre, radius, layerMask, true);
  return !probeFound_.empty();
}

}  // namespace haul
