// Physics queries: ray casts and sphere overlaps against layer masks.
#include <algorithm>

#include "platform/object/scene_object.h"
#include "platform/physics/physics_world_impl.h"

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

std::vector<Shape*> PhysicsWorld::Impl::overlapSphere(Vec3 centre, float radius, uint32_t layerMask, bool firstOnly) {
  prepareForQuery();
  std::vector<Shape*> out;
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(toBt(centre, Quat{}));
  OverlapCollector cb(&probe, layerMask);
  world->contactTest(&probe, cb);
  // Registration order, each shape once.
  std::sort(cb.found.begin(), cb.found.end(), [](const ShapeRec* a, const ShapeRec* b) { return a->id < b->id; });
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  for (const ShapeRec* s : cb.found) {
    out.push_back(s->shape);
    if (firstOnly) break;
  }
  return out;
}

}  // namespace haul
