// The physics service on Bullet 3: registration, the fixed step, and trigger
// and collision reports from the narrow phase's contact manifolds.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <typeinfo>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/frame/engine.h"
#include "platform/object/component_type.h"
#include "platform/object/node.h"
#include "platform/object/scene_object.h"
#include "platform/physics/bit_compare.h"
#include "platform/physics/box_shape.h"
#include "platform/physics/key_order.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/shape_queries.h"
#include "platform/util/contract.h"

namespace haul {

namespace {

// Solid pairs closer than this count as touching (Bullet keeps contact points
// up to its breaking threshold, 0.02, so resting contacts do not flicker).
constexpr float kContactSlop = 0.02f;
// Kinematic moves longer than this in one step are teleports: not swept.
constexpr float kMaxSweep = 5.0f;
// Default friction of every shape.
constexpr float kFriction = 0.6f;
// The loose broadphase box of a kinematic object (see setBounds): a margin
// all round, and room for this many more steps of its last move, but no
// further ahead than kLooseReach. A larger box is re-filed less often but
// keeps more pairs whose near tests (and the probes' searches) cost every
// step. The steps set the room of slow movers, the idle game's cars and
// customers among dense road shapes, where pairs cost most; the reach caps
// it for fast ones, the delivery levels' traffic, whose re-filing (a move
// between Bullet's two trees and back, and a search of both) costs far more
// than the few pairs a longer box keeps.
constexpr btScalar kLooseMargin = 0.02f;
constexpr btScalar kLooseSteps = 8;
constexpr btScalar kLooseReach = 4.0f;

ObjRec* recOf(const btCollisionObject* co) {
  return co ? static_cast<ObjRec*>(co->getUserPointer()) : nullptr;
}

std::unique_ptr<btConvexShape> makeBulletShape(const ShapeGeometry& g) {
  constexpr float kMin = 1e-3f;
  switch (g.kind) {
    case ShapeGeometry::Kind::Box: {
      btVector3 h(std::max(g.halfExtents.x, kMin), std::max(g.halfExtents.y, kMin), std::max(g.halfExtents.z, kMin));
      auto box = std::make_unique<btBoxShape>(h);
      box->setMargin(std::min(0.04f, 0.2f * std::min({h.x(), h.y(), h.z()})));  // keep thin boxes boxy
      return box;
    }
    case ShapeGeometry::Kind::Sphere:
      return std::make_unique<btSphereShape>(std::max(g.radius, kMin));
    case ShapeGeometry::Kind::Capsule: {
      float r = std::max(g.radius, kMin);
      float cyl = std::max(g.height - 2.0f * r, 0.0f);
      if (g.axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
      if (g.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
      return std::make_unique<btCapsuleShape>(r, cyl);
    }
  }
  return nullptr;
}

void geometryExtents(const ShapeGeometry& g, float& minExtent, float& reach) {
  switch (g.kind) {
    case ShapeGeometry::Kind::Box:
      minExtent = 2.0f * std::min({g.halfExtents.x, g.halfExtents.y, g.halfExtents.z});
      reach = length(g.halfExtents);
      break;
    case ShapeGeometry::Kind::Sphere:
      minExtent = 2.0f * g.radius;
      reach = g.radius;
      break;
    case ShapeGeometry::Kind::Capsule:
      minExtent = 2.0f * g.radius;
      reach = std::max(g.radius, g.height * 0.5f);
      break;
  }
}

}  // namespace

void composeUp(const Node* n, const Node* stop, Vec3 local, Pose& out) {
  Vec3 p = local;
  Quat q;
  Vec3 s = Vec3::one();
  for (const Node* k = n; k && k != stop; k = k->parent()) {
    const Vec3 ks = k->localScale();
    const Quat kq = k->localRotation();
    p = k->localPosition() + kq.rotate(p.mul(ks));
    q = kq * q;
    s = ks.mul(s);
  }
  out.p = p;
  out.q = q;
  out.s = s;
}

// ---- PhysicsWorld ------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(*this, engine)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::step(float dt) {
  HAUL_CONTRACT(!impl_->dispatching_,
                "the physics world is stepped from inside one of its trigger or collision callbacks");
  impl_->step(dt);
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit* hit) {
  HAUL_CONTRACT(!impl_->dispatching_, "a physics query is made from inside a trigger or collision callback");
  return impl_->raycast(origin, direction, maxDistance, layerMask, nullptr, true, hit);
}

std::vector<Shape*> PhysicsWorld::overlapSphere(Vec3 centre, float radius, uint32_t layerMask) {
  HAUL_CONTRACT(!impl_->dispatching_, "a physics query is made from inside a trigger or collision callback");
  std::vector<Shape*> out;
  impl_->overlapSphere(centre, radius, layerMask, out);
  return out;
}

void PhysicsWorld::overlapSphere(Vec3 centre, float radius, uint32_t layerMask, std::vector<Shape*>& out) {
  HAUL_CONTRACT(!impl_->dispatching_, "a physics query is made from inside a trigger or collision callback");
  impl_->overlapSphere(centre, radius, layerMask, out);
}

bool PhysicsWorld::checkSphere(Vec3 centre, float radius, uint32_t layerMask) {
  HAUL_CONTRACT(!impl_->dispatching_, "a physics query is made from inside a trigger or collision callback");
  return impl_->checkSphere(centre, radius, layerMask);
}

void PhysicsWorld::setGravity(Vec3 g) {
  gravity_ = g;
  impl_->setGravity(g);
}

// ---- construction ------------------------------------------------------------

PhysicsWorld::Impl::Impl(PhysicsWorld& o, Engine& e) : owner(o), engine(e) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<StepWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  world->setGravity(toBt(o.gravity()));
  // Static shapes sleep and are refreshed by hand when they move; Bullet
  // only recomputes the bounds of active objects.
  world->setForceUpdateAllAabbs(false);
  filter.impl = this;
  world->getPairCache()->setOverlapFilterCallback(&filter);
  dispatcher->setNearCallback(&Impl::nearCallback);
}

PhysicsWorld::Impl::~Impl() {
  for (auto& s : shapes_) {
    if (!s) continue;
    s->shape->rec_ = nullptr;
    if (s->single) removeFromWorld(*s->single);
  }
  for (auto& b : bodies_) {
    if (!b) continue;
    b->body->rec_ = nullptr;
    removeFromWorld(b->solids);
    removeFromWorld(b->triggers);
  }
  for (PhysicsWheel* w : wheels_) w->registered_ = false;
  bodies_.clear();
  goneBodies_.clear();
  shapes_.clear();
  graveyard_.clear();
}

bool PhysicsWorld::Impl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const ObjRec* a = recOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const ObjRec* b = recOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  return a && b && impl->canPair(*a, *b);
}

bool PhysicsWorld::Impl::ridesOn(const BodyRec& inner, const BodyRec& outer) {
  return inner.body->isKinematic && inner.body->node().isChildOf(outer.body->node());
}

bool PhysicsWorld::Impl::canPair(const ObjRec& a, const ObjRec& b) const {
  if (&a == &b) return false;
  if (!a.isActor() && !b.isActor()) return false;  // two body-less shapes never meet
  if (a.body && a.body == b.body) return false;    // a body's solids and triggers
  // A kinematic body nested under another body moves with it as one piece
  // (a stack of boxes riding on a truck): their shapes never meet, so the
  // pair costs no contact tests.
  if (a.body && b.body && (ridesOn(*b.body, *a.body) || ridesOn(*a.body, *b.body))) return false;
  // A mover does not meet the shapes of its own object and descendants.
  auto ownedByMover = [](const ObjRec& m, const ObjRec& o) {
    if (m.kind != ObjRec::Kind::Mover || !m.single) return false;
    const Node& mn = m.single->shape->node();
    const Node* on = o.single ? &o.single->shape->node() : (o.body ? &o.body->body->node() : nullptr);
    return on && (on == &mn || on->isChildOf(mn));
  };
  return !ownedByMover(a, b) && !ownedByMover(b, a);
}

// ---- registration --------------------------------------------------------------

void PhysicsWorld::Impl::addShape(Shape& shape) {
  if (shape.rec_) return;
  auto rec = std::make_unique<ShapeRec>();
  rec->shape = &shape;
  rec->id = nextId_++;
  rec->mover = shape.isCharacterMover();
  if (rec->mover) {
    ++moverCount_;
    movers_.push_back(rec.get());
  }
  shape.rec_ = rec.get();
  rec->slot = shapes_.size();
  shapes_.push_back(std::move(rec));
  syncSlots_.emplace_back();
  stampSlots_.emplace_back();
  // Not in use yet (a full sync at its first visit): one of the others, last
  // in slot order.
  if (!slotListsStale_) otherSlots_.push_back(static_cast<uint32_t>(shapes_.size() - 1));
  structureDirty_ = true;
}

void PhysicsWorld::Impl::removeShape(Shape& shape) {
  ShapeRec* s = shape.rec_;
  if (!s) return;
  shape.rec_ = nullptr;
  if (s->mover) {
    --moverCount_;
    std::erase(movers_, s);
  }
  // Its pairs end now; trigger pairs that were entered report their exit
  // (in pair order). Most shapes of a scene being torn down are in none.
  if (s->pairCount > 0) {
    size_t kept = 0;
    for (size_t i = 0; i < pairs_.size(); ++i) {
      PairState& p = pairs_[i];
      if (p.a == s || p.b == s) {
        if (p.trigger && p.delivered) queue(ReportType::Exit, p);
        --(p.a == s ? p.b : p.a)->pairCount;
        continue;
      }
      if (kept != i) pairs_[kept] = std::move(p);
      ++kept;
    }
    pairs_.resize(kept);
    s->pairCount = 0;
  }
  detach(*s);
  if (s->single) forgetObj(s->single.get());
  if (s->movedAt >= 0) movedSingles_[static_cast<size_t>(s->movedAt)] = nullptr;
  // A compound may still point at the Bullet shape until it is rebuilt.
  if (s->bt) graveyard_.push_back(std::move(s->bt));
  const size_t slot = s->slot;
  syncSlots_[slot].valid = false;
  // A root box's copy points at its node and fields; any other slot is
  // skipped as removed where it stands.
  if (stampSlots_[slot].mode == StampSlot::kRootBox) slotListsStale_ = true;
  stampSlots_[slot].mode = 0;
  shapes_[slot].reset();
  ++removedShapes_;
  structureDirty_ = true;
  flushEvents();
}

void PhysicsWorld::Impl::compactShapes() {
  size_t kept = 0;
  for (size_t i = 0; i < shapes_.size(); ++i) {
    if (!shapes_[i]) continue;
    if (kept != i) {
      shapes_[kept] = std::move(shapes_[i]);
      syncSlots_[kept] = syncSlots_[i];
      stampSlots_[kept] = stampSlots_[i];
    }
    shapes_[kept]->slot = kept;
    ++kept;
  }
  shapes_.resize(kept);
  syncSlots_.resize(kept);
  stampSlots_.resize(kept);
  slotListsStale_ = true;
  removedShapes_ = 0;
}

void PhysicsWorld::Impl::compactBodies() {
  std::erase(bodies_, nullptr);
  for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->slot = i;
  removedBodies_ = 0;
}

void PhysicsWorld::Impl::addBody(PhysicsBody& pb) {
  if (pb.rec_) return;
  auto b = std::make_unique<BodyRec>();
  BodyRec& r = *b;
  r.body = &pb;
  r.world = this;
  r.solids.kind = ObjRec::Kind::BodySolids;
  r.solids.body = &r;
  r.solids.compound = std::make_unique<BodyCompound>(true, 0);
  btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, r.solids.compound.get(), btVector3(0, 0, 0));
  ci.m_friction = kFriction;
  r.rb = std::make_unique<btRigidBody>(ci);
  r.rb->setFlags(r.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  r.rb->setUserPointer(&r.solids);
  r.solids.co = r.rb.get();
  r.triggers.kind = ObjRec::Kind::BodyTriggers;
  r.triggers.body = &r;

  Pose w;
  composeUp(&pb.node(), nullptr, Vec3{}, w);
  btTransform t = toBt(w.p, w.q);
  r.rb->setWorldTransform(t);
  r.rb->setInterpolationWorldTransform(t);
  r.pos = r.prevPos = w.p;
  r.rot = r.prevRot = w.q;
  r.scale = w.s;
  r.poseValid = true;
  applyBodyProps(r, true);
  placeSolids(r);
  r.registered = true;

  pb.rec_ = &r;
  bodyByObject_.emplace(&pb.object(), &r);
  r.slot = bodies_.size();
  bodies_.push_back(std::move(b));
  structureDirty_ = ownersDirty_ = true;
}

void PhysicsWorld::Impl::removeBody(PhysicsBody& pb) {
  BodyRec* b = pb.rec_;
  if (!b) return;
  pb.rec_ = nullptr;
  for (ObjRec* o : {&b->solids, &b->triggers}) {
    removeFromWorld(*o);
    for (ShapeRec* c : o->children)
      if (c) {
        c->obj = nullptr;
        c->index = -1;
      }
    forgetObj(o);
  }
  auto it = bodyByObject_.find(&pb.object());
  if (it != bodyByObject_.end() && it->second == b) bodyByObject_.erase(it);
  // Shapes it owned still point at it: the next sync finds every shape's
  // owner anew (ownersDirty_) and frees it after.
  goneBodies_.push_back(std::move(bodies_[b->slot]));
  ++removedBodies_;
  structureDirty_ = ownersDirty_ = true;
}

void PhysicsWorld::Impl::addWheel(PhysicsWheel& w) {
  if (w.registered_) return;
  w.registered_ = true;
  w.hasPrev_ = false;
  wheels_.push_back(&w);
}

void PhysicsWorld::Impl::removeWheel(PhysicsWheel& w) {
  if (!w.registered_) return;
  w.registered_ = false;
  std::erase(wheels_, &w);
}

float PhysicsWorld::Impl::dragToDamping(float drag) const {
  if (drag <= 0) return 0;
  const float dt = engine.fixedDeltaTime();
  const float keep = 1.0f / (1.0f + drag * dt);  // per step
  return clamp(1.0f - std::pow(keep, 1.0f / dt), 0.0f, 1.0f);
}

namespace {
// The body's fields from mass to freezeRotationZ: declared side by side, so
// they are one run of bytes.
const char* propsBytes(const PhysicsBody& pb) {
  const char* first = reinterpret_cast<const char*>(&pb.mass);
  assert(reinterpret_cast<const char*>(&pb.freezeRotationZ) + 1 == first + BodyRec::kPropsBytes);
  return first;
}
}  // namespace

void PhysicsWorld::Impl::applyBodyProps(BodyRec& b, bool force) {
  // Every call on a body (velocity, forces, impulses) comes through here
  // before it writes to the Bullet body.
  b.noteWrite();
  PhysicsBody& pb = *b.body;
  // Every sync asks each body: most never change their fields.
  const char* props = propsBytes(pb);
  if (!force && b.propsSeenValid && std::memcmp(props, b.propsSeen.data(), BodyRec::kPropsBytes) == 0) return;
  btRigidBody& rb = *b.rb;
  const float mass = std::max(pb.mass, 1e-6f);
  const bool kin = pb.isKinematic;
  const bool kinChanged = !b.applied || kin != b.kinematic;
  const bool massChanged = force || kinChanged || mass != b.mass;
  if (massChanged) {
    if (kin) {
      rb.setMassProps(0, btVector3(0, 0, 0));
      rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
      if (kinChanged) {
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
        rb.setInterpolationWorldTransform(rb.getWorldTransform());
      }
      rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);  // a unit sphere while there is no shape
      if (b.solids.compound && b.solids.compound->getNumChildShapes() > 0)
        b.solids.compound->calculateLocalInertia(mass, inertia);
      rb.setMassProps(mass, inertia);
      rb.setCollisionFlags(rb.getCollisionFlags() &
                           ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
      if (kinChanged) rb.forceActivationState(ACTIVE_TAG);
      rb.activate(true);
      if (b.minExtent > 0) {
        rb.setCcdMotionThreshold(0.5f * b.minExtent);
        rb.setCcdSweptSphereRadius(0.4f * b.minExtent);
      }
    }
    rb.updateInertiaTensor();
    b.kinematic = kin;
    b.mass = mass;
    if (kinChanged && b.registered) {  // re-file it as dynamic or kinematic
      removeFromWorld(b.solids);
      placeSolids(b);
    }
    if (kinChanged && b.triggers.inWorld) {  // its pairs are filtered anew (see ridesOn)
      removeFromWorld(b.triggers);
      addToWorld(b.triggers);
    }
  }
  const Vec3 g = pb.useGravity && !kin ? owner.gravity() : Vec3{};
  if (massChanged || !(g == b.gravity)) {
    rb.setGravity(toBt(g));
    b.gravity = g;
  }
  if (pb.drag != b.drag || pb.angularDrag != b.angularDrag) {
    rb.setDamping(dragToDamping(pb.drag), dragToDamping(pb.angularDrag));
    b.drag = pb.drag;
    b.angularDrag = pb.angularDrag;
  }
  const unsigned f = pb.freeze();
  if (f != b.freeze) {
    btVector3 lin((f & kFreezePositionX) ? 0 : 1, (f & kFreezePositionY) ? 0 : 1, (f & kFreezePositionZ) ? 0 : 1);
    btVector3 ang((f & kFreezeRotationX) ? 0 : 1, (f & kFreezeRotationY) ? 0 : 1, (f & kFreezeRotationZ) ? 0 : 1);
    rb.setLinearFactor(lin);
    rb.setAngularFactor(ang);
    rb.setLinearVelocity(rb.getLinearVelocity() * lin);
    rb.setAngularVelocity(rb.getAngularVelocity() * ang);
    b.freeze = f;
  }
  b.applied = true;
  std::memcpy(b.propsSeen.data(), props, BodyRec::kPropsBytes);
  // A NaN never equals what was pushed: such a body is pushed again at every
  // call, as it was before these bytes were kept.
  b.propsSeenValid = pb.mass == pb.mass && pb.drag == pb.drag && pb.angularDrag == pb.angularDrag;
}

void PhysicsWorld::Impl::setGravity(Vec3 g) {
  world->setGravity(toBt(g));
  for (auto& b : bodies_)
    if (b) {
      b->propsSeenValid = false;  // the gravity a body is given follows the world's
      applyBodyProps(*b);
    }
}

// ---- Bullet objects --------------------------------------------------------------

void PhysicsWorld::Impl::addToWorld(ObjRec& o) {
  if (o.inWorld || !o.co) return;
  if (o.kind == ObjRec::Kind::BodySolids) o.body->noteWrite();  // Bullet's step saves its velocities now
  o.looseValid = o.centreValid = false;                         // the new proxy holds the object's own bounds
  if (o.kind == ObjRec::Kind::BodySolids)
    world->addRigidBody(static_cast<btRigidBody*>(o.co), -1, -1);
  else
    world->addCollisionObject(o.co, -1, -1);
  o.inWorld = true;
  layerIndexDirty_ = true;
}

void PhysicsWorld::Impl::placeSolids(BodyRec& b) {
  // A kinematic body without solid shapes can touch nothing and is pushed by
  // nothing: out of the world it costs no bounds update and no broadphase
  // pass when it moves (its trigger shapes have an object of their own). Its
  // velocity is still kept at every step (see step).
  if (!b.kinematic || b.solids.compound->getNumChildShapes() > 0)
    addToWorld(b.solids);
  else
    removeFromWorld(b.solids);
}

void PhysicsWorld::Impl::removeFromWorld(ObjRec& o) {
  if (!o.inWorld) return;
  if (o.kind == ObjRec::Kind::BodySolids) o.body->noteWrite();  // as Bullet's step left it
  world->removeCollisionObject(o.co);
  o.inWorld = false;
  layerIndexDirty_ = true;
}

void PhysicsWorld::Impl::markDirty(ObjRec& o) {
  if (o.dirty) return;
  o.dirty = true;
  o.dirtyAt = static_cast<int>(dirtyObjs_.size());
  dirtyObjs_.push_back(&o);
}

namespace {
// Empties o's entry in a list that notes its place (the entry is skipped
// by whoever reads the list).
void unlist(std::vector<ObjRec*>& list, int& at, const ObjRec* o) {
  const size_t i = static_cast<size_t>(at);
  if (at >= 0 && i < list.size() && list[i] == o) list[i] = nullptr;
  at = -1;
}
}  // namespace

void PhysicsWorld::Impl::noteWoken(ObjRec& o) {
  if (o.wokenAt >= 0) return;  // listed already
  o.wokenAt = static_cast<int>(wokenStatics_.size());
  wokenStatics_.push_back(&o);
}

void PhysicsWorld::Impl::noteMoved(ShapeRec& s) {
  s.movedAt = static_cast<int>(movedSingles_.size());
  movedSingles_.push_back(&s);
}

void PhysicsWorld::Impl::forgetObj(ObjRec* o) {
  unlist(dirtyObjs_, o->dirtyAt, o);
  unlist(aabbObjs_, o->aabbAt, o);
  unlist(wokenStatics_, o->wokenAt, o);
}

ObjRec& PhysicsWorld::Impl::ensureSingle(ShapeRec& s) {
  if (!s.single) {
    s.single = std::make_unique<ObjRec>();
    ObjRec& o = *s.single;
    o.kind = s.mover ? ObjRec::Kind::Mover : ObjRec::Kind::Static;
    o.single = &s;
    o.own = std::make_unique<btCollisionObject>();
    o.co = o.own.get();
    o.co->setUserPointer(&o);
    o.co->setFriction(kFriction);
  }
  return *s.single;
}

namespace {
bool boxOrSphere(const btCollisionShape& c) {
  const int t = c.getShapeType();
  return t == BOX_SHAPE_PROXYTYPE || t == SPHERE_SHAPE_PROXYTYPE;
}
}  // namespace

void PhysicsWorld::Impl::attach(ShapeRec& s, ObjRec& o) {
  s.obj = &o;
  layerIndexDirty_ = true;
  s.index = -1;
  if (o.isCompound()) {
    // A box landing on a loaded stack: one child more in the built compound
    // (its tree takes one leaf) instead of the whole compound anew.
    if (o.compound && !o.childrenStale && s.bt) {
      const int n = o.compound->getNumChildShapes();
      o.boxesAndSpheres = (n == 0 || o.boxesAndSpheres) && boxOrSphere(*s.bt);
      o.compound->addChildShape(toBt(s.pos, s.rot), s.bt.get());
      s.index = n;
    } else {
      o.childrenStale = true;
    }
    o.children.push_back(&s);
  }
  markDirty(o);
}

void PhysicsWorld::Impl::detach(ShapeRec& s) {
  if (!s.obj) return;
  layerIndexDirty_ = true;
  ObjRec& o = *s.obj;
  if (o.isCompound()) {
    const size_t n = o.children.size();
    const size_t at = static_cast<size_t>(s.index);
    if (o.compound && !o.childrenStale && s.index >= 0 && at < n && o.children[at] == &s &&
        o.compound->getNumChildShapes() == static_cast<int>(n)) {
      // Bullet moves the last child into the removed one's place: so does the list.
      o.compound->removeChildShapeByIndex(s.index);
      ShapeRec* last = o.children.back();
      o.children[at] = last;
      last->index = s.index;
      o.children.pop_back();
      o.compound->boundsFromTree();
      if (!o.boxesAndSpheres && !boxOrSphere(*s.bt))
        o.boxesAndSpheres =
            std::all_of(o.children.begin(), o.children.end(), [](const ShapeRec* ch) { return boxOrSphere(*ch->bt); });
    } else {
      for (ShapeRec*& c : o.children)
        if (c == &s) c = nullptr;
      o.childrenStale = true;
    }
    markDirty(o);
  } else {
    removeFromWorld(o);
  }
  s.obj = nullptr;
  s.index = -1;
}

void PhysicsWorld::Impl::updateBodyMetrics(BodyRec& b) {
  float minExtent = 0, reach = 0;
  bool any = false;
  for (ObjRec* o : {&b.solids, &b.triggers})
    for (ShapeRec* c : o->children) {
      if (!c) continue;
      minExtent = any ? std::min(minExtent, c->minExtent) : c->minExtent;
      reach = std::max(reach, length(c->pos) + c->reach);
      any = true;
    }
  b.minExtent = minExtent;
  b.reach = reach;
}

void PhysicsWorld::Impl::rebuild(ObjRec& o) {
  o.dirty = false;
  o.dirtyAt = -1;
  if (o.isCompound()) {
    removeFromWorld(o);
    // Children added and removed one by one (attach, detach) are in the
    // compound already; anything else builds it anew, in registration order.
    if (o.childrenStale || !o.compound) {
      o.childrenStale = false;
      std::erase(o.children, nullptr);
      std::sort(o.children.begin(), o.children.end(), [](ShapeRec* x, ShapeRec* y) { return x->id < y->id; });
      auto c = std::make_unique<BodyCompound>(true, static_cast<int>(o.children.size()));
      for (size_t i = 0; i < o.children.size(); ++i) {
        ShapeRec& ch = *o.children[i];
        c->addChildShape(toBt(ch.pos, ch.rot), ch.bt.get());
        ch.index = static_cast<int>(i);
      }
      if (o.kind == ObjRec::Kind::BodyTriggers && !o.own) {
        o.own = std::make_unique<btCollisionObject>();
        o.co = o.own.get();
        o.co->setUserPointer(&o);
        o.co->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        o.co->forceActivationState(DISABLE_DEACTIVATION);
      }
      o.co->setCollisionShape(c.get());
      o.compound = std::move(c);
      o.boxesAndSpheres =
          std::all_of(o.children.begin(), o.children.end(), [](const ShapeRec* ch) { return boxOrSphere(*ch->bt); });
    }
    BodyRec& b = *o.body;
    updateBodyMetrics(b);
    if (o.kind == ObjRec::Kind::BodySolids) {
      applyBodyProps(b, true);  // inertia of the new compound
      placeSolids(b);
    } else if (!o.children.empty()) {
      o.co->setWorldTransform(b.rb->getWorldTransform());
      addToWorld(o);
    }
    return;
  }
  ShapeRec& s = *o.single;
  removeFromWorld(o);
  o.co->setCollisionShape(s.bt.get());
  if (o.kind == ObjRec::Kind::Mover) {
    o.co->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    o.co->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    o.co->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                            (s.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  }
  o.co->setWorldTransform(toBt(s.pos, s.rot));
  addToWorld(o);
  if (o.kind == ObjRec::Kind::Static) {
    // Awake for one step, so that it meets sleeping bodies it appeared in.
    o.co->forceActivationState(ACTIVE_TAG);
    noteWoken(o);
  }
}

void PhysicsWorld::Impl::placeSingle(ShapeRec& s) {
  ObjRec& o = *s.obj;
  o.co->setWorldTransform(toBt(s.pos, s.rot));
  if (!o.inWorld) return;
  world->updateSingleAabb(o.co);
  if (o.kind == ObjRec::Kind::Static && o.co->getActivationState() != ACTIVE_TAG) {
    o.co->forceActivationState(ACTIVE_TAG);
    noteWoken(o);
  }
}

// ---- sync: nodes to Bullet ---------------------------------------------------------

BodyRec* PhysicsWorld::Impl::findOwner(const Node& n) const {
  for (const Node* k = &n; k; k = k->parent()) {
    auto it = bodyByObject_.find(&k->object());
    if (it != bodyByObject_.end()) return it->second;
  }
  return nullptr;
}

namespace {
// Whether a box's trigger flag, centre and size (kBoxBytes from the flag)
// have the bits kept in its stamp slot; the three bytes after the flag are
// left out.
[[gnu::always_inline]] inline bool sameBoxBytes(const unsigned char* now, const unsigned char* kept) {
  using Slot = PhysicsWorld::Impl::StampSlot;
  constexpr size_t kTail = Slot::kBoxBytes - 16;  // the second load ends where the run does
#if defined(__SSE2__)
  const __m128i head = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(now)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept)));
  const __m128i tail = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(now + kTail)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept + kTail)));
  return ((_mm_movemask_epi8(head) | 0xe) & _mm_movemask_epi8(tail)) == 0xffff;
#else
  uint64_t a[4], b[4];
  std::memcpy(a, now, 16);
  std::memcpy(a + 2, now + kTail, 16);
  std::memcpy(b, kept, 16);
  std::memcpy(b + 2, kept + kTail, 16);
  constexpr uint64_t kFlagPad = std::endian::native == std::endian::little ? 0xffffff00ull : 0x00ffffff00000000ull;
  return (((a[0] ^ b[0]) & ~kFlagPad) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3])) == 0;
#endif
}
// The same for a root box's copy (RootBoxCheck::box: the run's first and
// last 16 bytes, aligned).
[[gnu::always_inline]] inline bool sameRootBoxBytes(const unsigned char* now, const unsigned char* kept) {
  constexpr size_t kTail = PhysicsWorld::Impl::StampSlot::kBoxBytes - 16;
#if defined(__SSE2__)
  const __m128i head = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(now)),
                                      _mm_load_si128(reinterpret_cast<const __m128i*>(kept)));
  const __m128i tail = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(now + kTail)),
                                      _mm_load_si128(reinterpret_cast<const __m128i*>(kept + 16)));
  return ((_mm_movemask_epi8(head) | 0xe) & _mm_movemask_epi8(tail)) == 0xffff;
#else
  unsigned char run[PhysicsWorld::Impl::StampSlot::kBoxBytes];
  std::memcpy(run, kept, 16);
  std::memcpy(run + kTail, kept + 16, 16);
  return sameBoxBytes(now, run);
#endif
}
[[gnu::always_inline]] inline bool sameBoxBytes(const Shape& sh, const unsigned char* kept) {
  return sameBoxBytes(reinterpret_cast<const unsigned char*>(&sh.isTrigger), kept);
}
}  // namespace

inline bool PhysicsWorld::Impl::stampsUnchanged(const StampSlot& t, const SyncSlot& r) {
  const uint64_t seen = t.seen;
  const unsigned m = t.mode;
  if (m == StampSlot::kRootBox) return t.node->changeStamp() <= seen && sameBoxBytes(*t.shape, t.box.data());
  if (!(m & StampSlot::kOnOwner) &&
      (t.node->changeStamp() > seen || ((m & StampSlot::kNested) && chainStamp(t.node->parent(), t.owner) > seen)))
    return false;
  // The owner's scale is composed from nodes above the walk's end.
  if ((m & StampSlot::kOwned) && t.owner->scaleStamp > seen) return false;
  const Shape& sh = *t.shape;
  if (m & StampSlot::kBox) return sameBoxBytes(sh, t.box.data());
  return sh.isTrigger == r.trigger && physics_bits::bitsDiff(sh.centre, r.centre) == 0 &&
         sh.geometry(r.worldScale) == r.geom;
}

void PhysicsWorld::Impl::sync(bool stepping) {
  for (ObjRec* o : wokenStatics_)
    if (o) {
      o->co->forceActivationState(ISLAND_SLEEPING);
      o->wokenAt = -1;
    }
  wokenStatics_.clear();
  if (removedBodies_ > 0) compactBodies();
  // Gaps cost the loop below little: closed once they are a quarter.
  if (removedShapes_ > 0 && removedShapes_ * 4 >= shapes_.size()) compactShapes();
  if (ownersDirty_) {  // first registered body of an object wins
    bodyByObject_.clear();
    for (auto& b : bodies_) bodyByObject_.emplace(&b->body->object(), b.get());
  }
  if (stepping) {
    for (ShapeRec* s : movedSingles_)
      if (s) s->movedAt = -1;
    movedSingles_.clear();
  }

  ++syncPass_;
  // Nothing in the pass moves a node: a slot confirmed now stays valid
  // until a node on its chain takes a newer stamp.
  syncStamp_ = Node::lastChangeStamp();
  for (auto& b : bodies_) syncBody(*b, stepping);
  const size_t count = shapes_.size();
  // Owners found anew take every shape through the full sync.
  const bool slotsHold = !ownersDirty_;
  // The full sync of a shape adds and removes no shape: the arrays stay put.
  StampSlot* const stamps = stampSlots_.data();
  SyncSlot* const syncs = syncSlots_.data();
  auto visit = [&](size_t i) __attribute__((always_inline)) {
    StampSlot& t = stamps[i];
    SyncSlot& r = syncs[i];        // read only when the stamps do not settle it
    if (slotsHold && t.valid()) {  // t.valid() is r.valid
      if (stampsUnchanged(t, r)) return;
      // Stamped but the same values (a node set to where it was): confirmed again.
      if (r.nested ? nestedUnchanged(r) : rootUnchanged(r)) {
        t.seen = syncStamp_;
        return;
      }
    }
    if (!shapes_[i]) return;  // removed
    ShapeRec& s = *shapes_[i];
    const bool wasRootBox = t.mode == StampSlot::kRootBox;
    syncShape(s, stepping);
    noteSyncSlot(r, s);
    noteStampSlot(t, r, syncStamp_);
    if (wasRootBox != (t.mode == StampSlot::kRootBox)) slotListsStale_ = true;
  };
  if (slotsHold && !slotListsStale_) {
    // Root boxes first, with nothing but their own check; those that fail it
    // are visited in slot order among the rest, as the loop below would.
    rootBoxesChanged_.clear();
    const RootBoxCheck* const roots = rootBoxes_.data();
    const size_t rootCount = rootBoxes_.size();
    for (size_t k = 0; k < rootCount; ++k) {
      const RootBoxCheck& b = roots[k];
      if (!(*b.stamp <= b.seen && sameRootBoxBytes(b.fields, b.box.data())))
        rootBoxesChanged_.push_back(static_cast<uint32_t>(k));
    }
    const uint32_t* const changed = rootBoxesChanged_.data();
    const size_t changedCount = rootBoxesChanged_.size();
    size_t c = 0;
    for (uint32_t i : otherSlots_) {
      while (c < changedCount && roots[changed[c]].slot < i) visit(roots[changed[c++]].slot);
      visit(i);
    }
    while (c < changedCount) visit(roots[changed[c++]].slot);
    // What the visits confirmed or synced, for the next pass (a slot no
    // longer a root box made the lists stale: they are built anew below).
    for (size_t k = 0; k < changedCount; ++k) {
      RootBoxCheck& b = rootBoxes_[changed[k]];
      if (stamps[b.slot].mode == StampSlot::kRootBox) noteRootBox(b, stamps[b.slot], b.slot);
    }
  } else {
    // The slots are read in order; their nodes and shapes are not: fetch those
    // a few slots ahead (a node that is not read, or a shape's line without a
    // size, costs a wasted fetch rather than a test).
    constexpr size_t kAhead = 6, kSlotsAhead = 12;
    const size_t fetchEnd = count > kSlotsAhead ? count - kSlotsAhead : 0;
    for (size_t i = 0; i < fetchEnd; ++i) {
      __builtin_prefetch(&stamps[i + kSlotsAhead]);
      const StampSlot& a = stamps[i + kAhead];
      if (a.valid()) {
        __builtin_prefetch(a.node->changeStampAddress());
        const char* fields = reinterpret_cast<const char*>(&a.shape->isTrigger);
        __builtin_prefetch(fields);
        __builtin_prefetch(fields + StampSlot::kBoxBytes - 1);  // a box's size, after the centre
      }
      visit(i);
    }
    for (size_t i = fetchEnd; i < count; ++i) visit(i);
    slotListsStale_ = true;  // the root boxes' copies of their slots are refreshed
  }
  if (slotListsStale_) {
    rootBoxes_.clear();
    otherSlots_.clear();
    for (size_t i = 0; i < count; ++i) {
      if (stamps[i].mode != StampSlot::kRootBox) {
        otherSlots_.push_back(static_cast<uint32_t>(i));
        continue;
      }
      noteRootBox(rootBoxes_.emplace_back(), stamps[i], i);
    }
    slotListsStale_ = false;
  }

  std::vector<ObjRec*> dirty;
  dirty.swap(dirtyObjs_);
  for (ObjRec* o : dirty)
    if (o) rebuild(*o);
  for (ObjRec* o : aabbObjs_) {
    if (!o) continue;
    o->aabbDirty = false;
    o->aabbAt = -1;
    o->compound->recalculateLocalAabb();
    if (o->inWorld) setBounds(*o);
  }
  aabbObjs_.clear();
  // Trigger compounds sit where their bodies are.
  // Bounds change only with the pose (a rebuild or a new child's bounds
  // were refreshed above at the current one).
  for (auto& b : bodies_)
    if (b->triggers.inWorld) {
      const btTransform& t = b->rb->getWorldTransform();
      const btTransform& was = b->triggers.co->getWorldTransform();
      if (t.getOrigin() == was.getOrigin() && t.getBasis() == was.getBasis()) continue;
      b->triggers.co->setWorldTransform(t);
      setBounds(b->triggers);
    }
  graveyard_.clear();
  if (geometryChanged_) {
    float m = 0;
    bool any = false;
    for (auto& s : shapes_) {
      if (!s) continue;
      m = any ? std::min(m, s->minExtent) : s->minExtent;
      any = true;
    }
    minExtentAll_ = m;
    geometryChanged_ = false;
  }
  structureDirty_ = ownersDirty_ = false;
  goneBodies_.clear();  // every shape's owner was found anew above
}

void PhysicsWorld::Impl::setBounds(ObjRec& o) {
  if (!o.keepsLooseBounds()) {
    o.looseValid = o.centreValid = false;
    world->updateSingleAabb(o.co);
    return;
  }
  // The bounds Bullet's own update would set.
  btVector3 lo, hi;
  const btCollisionShape* shape = o.co->getCollisionShape();
  if (shape == o.compound.get())
    o.compound->placedBounds(o.co->getWorldTransform(), lo, hi);
  else
    shape->getAabb(o.co->getWorldTransform(), lo, hi);
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  lo -= threshold;
  hi += threshold;
  const btVector3 centre = (lo + hi) * btScalar(0.5);
  const btVector3 moved = o.centreValid ? centre - o.lastCentre : btVector3(0, 0, 0);
  o.lastCentre = centre;
  o.centreValid = true;
  if (o.looseValid && o.looseMin.x() <= lo.x() && o.looseMin.y() <= lo.y() && o.looseMin.z() <= lo.z() &&
      hi.x() <= o.looseMax.x() && hi.y() <= o.looseMax.y() && hi.z() <= o.looseMax.z())
    return;                                       // still inside the box the broadphase holds: no pair can be new
  if (!((hi - lo).length2() < btScalar(1e12))) {  // Bullet's own handling of broken bounds
    o.looseValid = false;
    world->updateSingleAabb(o.co);
    return;
  }
  // A margin all round (turns, small moves), and room for the next steps of
  // the last move ahead of it, up to kLooseReach: a body moving steadily is
  // re-filed every few steps. A teleport gets no room ahead.
  btVector3 ahead = moved * kLooseSteps;
  if (moved.length2() > kMaxSweep * kMaxSweep)
    ahead.setZero();
  else if (ahead.length2() > kLooseReach * kLooseReach)
    ahead *= kLooseReach / ahead.length();
  const btVector3 margin(kLooseMargin, kLooseMargin, kLooseMargin);
  lo -= margin;
  hi += margin;
  for (int k = 0; k < 3; ++k) {
    if (ahead[k] < 0)
      lo[k] += ahead[k];
    else
      hi[k] += ahead[k];
  }
  o.looseMin = lo;
  o.looseMax = hi;
  o.looseValid = true;
  broadphase->setAabb(o.co->getBroadphaseHandle(), lo, hi, dispatcher.get());
}

void PhysicsWorld::Impl::syncBody(BodyRec& b, bool stepping) {
  // The check applyBodyProps starts with, here where it costs no call.
  if (!b.propsSeenValid || std::memcmp(propsBytes(*b.body), b.propsSeen.data(), BodyRec::kPropsBytes) != 0)
    applyBodyProps(b);
  // Moved under another node: whether it rides on a body may have changed,
  // and Bullet filters a pair only when it first finds it (see ridesOn).
  const Node* parent = b.body->node().parent();
  if (b.parentSeen && parent != b.parent) {
    for (ObjRec* o : {&b.solids, &b.triggers})
      if (o->inWorld) {
        removeFromWorld(*o);
        addToWorld(*o);
      }
  }
  b.parent = parent;
  b.parentSeen = true;
  if (stepping) {
    b.prevPos = b.pos;
    b.prevRot = b.rot;
    b.prevValid = b.poseValid;
  }
  // While no node from the body's up to the root carries a stamp newer than
  // the last sync that composed its pose, pose and scale are what it found
  // (a write-back stamps the node, so a dynamic body is composed again).
  const uint64_t seen = b.poseSeen;
  b.poseSeen = syncStamp_;
  // (A body at the scene root has a chain of one: its stamp, without a walk.)
  const Node& node = b.body->node();
  if (b.poseValid && seen != 0 && (node.parent() ? chainStamp(&node, nullptr) : node.changeStamp()) <= seen) return;
  Pose w;
  composeUp(&b.body->node(), nullptr, Vec3{}, w);
  if (!(w.s == b.scale)) b.scaleStamp = syncStamp_;  // the shapes' slots see it (see stampsUnchanged)
  b.scale = w.s;
  if (b.poseValid && w.p == b.pos && w.q == b.rot) return;
  btTransform t = toBt(w.p, w.q);
  b.noteWrite();
  b.rb->setWorldTransform(t);
  if (!b.kinematic) {  // moved by code: a teleport that keeps the velocity
    b.rb->setInterpolationWorldTransform(t);
    b.rb->activate(true);
  }
  if (b.solids.inWorld) setBounds(b.solids);
  b.pos = w.p;
  b.rot = w.q;
  b.poseValid = true;
}

void PhysicsWorld::Impl::memoParent(const Node* parent) {
  if (memo_.pass == syncPass_ && memo_.parent == parent) return;
  memo_.pass = syncPass_;
  memo_.parent = parent;
  memo_.ownerAbove = nullptr;
  uint64_t sig = 0x9e3779b97f4a7c15ull;
  for (const Node* k = parent; k; k = k->parent()) {
    uint64_t x = reinterpret_cast<uintptr_t>(k) + sig;  // splitmix64 step over each ancestor
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    sig = x ^ (x >> 31);
    if (!memo_.ownerAbove) {
      auto it = bodyByObject_.find(&k->object());
      if (it != bodyByObject_.end()) memo_.ownerAbove = it->second;
    }
  }
  memo_.chainSig = sig;
}

const Pose& PhysicsWorld::Impl::parentPose(const Node* parent, const BodyRec* bodyOwner) {
  if (memo_.posePass != syncPass_ || memo_.poseParent != parent || memo_.poseOwner != bodyOwner) {
    memoParent(parent);
    memo_.posePass = syncPass_;
    memo_.poseParent = parent;
    memo_.poseOwner = bodyOwner;
    composeUp(parent, bodyOwner ? &bodyOwner->body->node() : nullptr, Vec3{}, memo_.pose);
  }
  return memo_.pose;
}

void PhysicsWorld::Impl::shapePose(const Shape& sh, const BodyRec* bodyOwner, Pose& out) {
  const Node& n = sh.node();
  const Node* stop = bodyOwner ? &bodyOwner->body->node() : nullptr;
  if (&n == stop) {  // on the body's own object
    out.p = sh.centre;
    out.q = Quat{};
    out.s = Vec3::one();
    return;
  }
  const Vec3 ks = n.localScale();
  const Quat kq = n.localRotation();
  const Vec3 local = sh.centre == Vec3{} ? n.localPosition() : n.localPosition() + kq.rotate(sh.centre.mul(ks));
  const Node* parent = n.parent();
  if (parent == stop) {  // directly under the body, or a root
    out.p = local;
    out.q = kq;
    out.s = ks;
    return;
  }
  const Pose& pp = parentPose(parent, bodyOwner);
  out.p = pp.p + pp.q.rotate(local.mul(pp.s));
  out.q = pp.q * kq;
  out.s = pp.s.mul(ks);
}

namespace {
bool samePose(const Pose& a, const Pose& b) {
  return a.p == b.p && a.q == b.q && a.s == b.s;
}
}  // namespace

bool PhysicsWorld::Impl::shapeUnchanged(ShapeRec& s) {
  const Node& n = *s.node;
  const Node* parent = n.parent();
  if (s.fresh || ownersDirty_ || !s.obj || parent != s.parent) return false;
  const Shape& sh = *s.shape;
  if (!(n.localPosition() == s.inPos) || !(n.localRotation() == s.inRot) || !(n.localScale() == s.inScale) ||
      !(sh.centre == s.inCentre) || (sh.isTrigger && !s.mover) != s.trigger)
    return false;
  const BodyRec* bodyOwner = s.owner;
  if (bodyOwner && !(bodyOwner->scale == s.inOwnerScale)) return false;
  if (parent) {  // the ancestors above the parent: same nodes, same places
    memoParent(parent);
    if (memo_.chainSig != s.chainSig) return false;
    if (s.viaParent && !samePose(parentPose(parent, bodyOwner), s.inParent)) return false;
  }
  return sh.geometry(s.worldScale) == s.geom;
}

using physics_bits::bitsDiff;

bool PhysicsWorld::Impl::rootUnchanged(const SyncSlot& r) {
  const Node& n = *r.node;
  const Shape& sh = *r.shape;
  const Vec3 p = n.localPosition(), sc = n.localScale(), c = sh.centre;
  const Quat q = n.localRotation();
  const uint32_t diff = bitsDiff(p, r.pos) | bitsDiff(q, r.rot) | bitsDiff(sc, r.scale) | bitsDiff(c, r.centre);
  if (diff != 0 || n.parent() || sh.isTrigger != r.trigger) return false;
  return r.boxSize ? bitsDiff(*r.boxSize, r.size) == 0 : sh.geometry(r.scale) == r.geom;
}

bool PhysicsWorld::Impl::nestedUnchanged(const SyncSlot& r) {
  const Node& n = *r.node;
  const Shape& sh = *r.shape;
  const Vec3 p = n.localPosition(), sc = n.localScale(), c = sh.centre;
  const Quat q = n.localRotation();
  const uint32_t diff = bitsDiff(p, r.pos) | bitsDiff(q, r.rot) | bitsDiff(sc, r.scale) | bitsDiff(c, r.centre) |
                        (r.owner ? bitsDiff(r.owner->scale, r.ownerScale) : 0u);
  if (diff != 0 || n.parent() != r.parent || sh.isTrigger != r.trigger) return false;
  memoParent(r.parent);
  if (memo_.chainSig != r.chainSig) return false;
  if (r.viaParent) {
    const Pose& pp = parentPose(r.parent, r.owner);
    if ((bitsDiff(pp.p, r.parentPose.p) | bitsDiff(pp.q, r.parentPose.q) | bitsDiff(pp.s, r.parentPose.s)) != 0)
      return false;
  }
  return r.boxSize ? bitsDiff(*r.boxSize, r.size) == 0 : sh.geometry(r.worldScale) == r.geom;
}

void PhysicsWorld::Impl::noteSyncSlot(SyncSlot& r, const ShapeRec& s) {
  // A shape in a compound, or a settled own object (its step poses need no
  // update either).
  const bool own = s.obj && !s.obj->isCompound();
  r.valid = !s.fresh && !s.mover && s.obj && (!own || (s.still && s.stepPos == s.pos && s.stepRot == s.rot));
  r.nested = s.parent || s.owner;
  if (!r.valid) return;
  if (!r.nested && !(s.inScale == s.worldScale)) {
    r.valid = false;
    return;
  }
  r.viaParent = s.viaParent;
  r.parent = s.parent;
  r.owner = s.owner;
  r.chainSig = s.chainSig;
  r.ownerScale = s.inOwnerScale;
  r.parentPose = s.inParent;
  r.worldScale = s.worldScale;
  r.node = s.node;
  r.shape = s.shape;
  r.pos = s.inPos;
  r.rot = s.inRot;
  r.scale = s.inScale;
  r.centre = s.inCentre;
  r.geom = s.geom;
  r.trigger = s.trigger;
  // A box's geometry follows from its size and the node's scale alone.
  const auto* box = typeid(*s.shape) == typeid(BoxShape) ? static_cast<const BoxShape*>(s.shape) : nullptr;
  r.boxSize = box ? &box->size : nullptr;
  r.size = box ? box->size : Vec3{};
}

void PhysicsWorld::Impl::syncShape(ShapeRec& s, bool stepping) {
  if (!s.node) s.node = &s.shape->node();
  if (shapeUnchanged(s)) {
    // A shape that stood still over the last step as well needs no new step poses.
    if (stepping && !s.obj->isCompound() && !(s.still && s.stepPos == s.pos && s.stepRot == s.rot)) {
      s.prevPos = s.stepPos;
      s.prevRot = s.stepRot;
      s.stepPos = s.pos;
      s.stepRot = s.rot;
      s.still = s.prevPos == s.stepPos && s.prevRot == s.stepRot;
      if (!s.still) noteMoved(s);
    }
    return;
  }
  Shape& sh = *s.shape;
  const Node& n = *s.node;

  // Reparented (or first time)? Then look for the owning body again.
  const Node* parent = n.parent();
  memoParent(parent);
  const bool chainChanged = s.fresh || parent != s.parent || memo_.chainSig != s.chainSig;
  if (chainChanged || ownersDirty_) {
    s.parent = parent;
    s.chainSig = memo_.chainSig;
    if (s.mover) {
      s.owner = nullptr;
    } else {
      auto it = bodyByObject_.find(&sh.object());
      s.owner = it != bodyByObject_.end() ? it->second : memo_.ownerAbove;
    }
  }
  BodyRec* bodyOwner = s.owner;

  Pose w;
  shapePose(sh, bodyOwner, w);
  s.inPos = n.localPosition();
  s.inRot = n.localRotation();
  s.inScale = n.localScale();
  s.inCentre = sh.centre;
  s.inOwnerScale = bodyOwner ? bodyOwner->scale : Vec3::one();
  s.viaParent = parent && &n != (bodyOwner ? &bodyOwner->body->node() : nullptr) &&
                parent != (bodyOwner ? &bodyOwner->body->node() : nullptr);
  if (s.viaParent) s.inParent = memo_.pose;
  if (bodyOwner) {
    w.p = bodyOwner->scale.mul(w.p);
    w.s = bodyOwner->scale.mul(w.s);
  }

  s.worldScale = w.s;
  const ShapeGeometry g = sh.geometry(w.s);
  const bool trig = sh.isTrigger && !s.mover;
  const bool newShape = !s.bt || !(g == s.geom);
  if (newShape) {
    if (s.bt) graveyard_.push_back(std::move(s.bt));
    s.bt = makeBulletShape(g);
    s.geom = g;
    geometryExtents(g, s.minExtent, s.reach);
    geometryChanged_ = true;
  }
  ObjRec& want = bodyOwner ? (trig ? bodyOwner->triggers : bodyOwner->solids) : ensureSingle(s);
  const bool moved = s.fresh || !(w.p == s.pos) || !(w.q == s.rot);
  s.pos = w.p;
  s.rot = w.q;
  const bool joins = &want != s.obj;  // attach places it in the compound at this pose
  if (joins) {
    detach(s);
    s.trigger = trig;
    attach(s, want);
  } else if (newShape || trig != s.trigger) {
    s.trigger = trig;
    if (want.isCompound()) want.childrenStale = true;  // the compound holds the old Bullet shape
    markDirty(want);
  }

  if (!want.isCompound()) {
    if (s.fresh) {
      s.stepPos = s.prevPos = w.p;
      s.stepRot = s.prevRot = w.q;
    }
    if (stepping) {
      s.prevPos = s.stepPos;
      s.prevRot = s.stepRot;
      s.stepPos = w.p;
      s.stepRot = w.q;
      s.still = s.prevPos == s.stepPos && s.prevRot == s.stepRot;
      if (!s.still) noteMoved(s);
    }
    if (moved && !want.dirty) placeSingle(s);
  } else if (moved && !joins && !want.childrenStale && s.index >= 0) {
    want.compound->updateChildTransform(s.index, toBt(w.p, w.q), false);
    if (!want.aabbDirty) {
      want.aabbDirty = true;
      want.aabbAt = static_cast<int>(aabbObjs_.size());
      aabbObjs_.push_back(&want);
    }
  }
  s.fresh = false;
}

// ---- trigger overlaps ---------------------------------------------------------------
//
// A pair of which one side holds only triggers needs no contact points, only
// whether each two of its boxes overlap (a trigger pushes nothing). Bullet
// would build full box-box manifolds for it (a loaded stack inside a loading
// area: 96 of them every step); boxes are tested here instead with the
// separating-axis test, and the other shape kinds still go through Bullet.

namespace {

PhysicsWorld::Impl* gDispatching = nullptr;  // the world whose step is dispatching pairs

struct Obb {
  btVector3 centre;
  btMatrix3x3 axes;  // columns: the box's axes in the world
  btVector3 half;
};

Obb obbOf(const btBoxShape& box, const btTransform& t) {
  return {t.getOrigin(), t.getBasis(), box.getHalfExtentsWithMargin()};
}

// Whether a centre offset t (in a box's frame) lies inside the box of half
// extents h by far more than rounding: then the boxes surely overlap.
bool deepInside(const float t[3], const float h[3]) {
  constexpr float kShrink = 1 - 1e-4f, kRoom = 1e-5f;
  return std::fabs(t[0]) < h[0] * kShrink - kRoom && std::fabs(t[1]) < h[1] * kShrink - kRoom &&
         std::fabs(t[2]) < h[2] * kShrink - kRoom;
}

// Strict overlap of two oriented boxes (touching faces do not overlap), by
// the 15 separating axes.
bool obbOverlap(const Obb& a, const Obb& b) {
  constexpr float kParallel = 1e-6f;
  const btVector3 t = a.axes.transpose() * (b.centre - a.centre);  // in a's frame
  const float ah[3] = {a.half.x(), a.half.y(), a.half.z()};
  const float bh[3] = {b.half.x(), b.half.y(), b.half.z()};
  const float tt[3] = {t.x(), t.y(), t.z()};
  // Most boxes tested here overlap, and mostly one's centre lies well inside
  // the other (a car in a station's trigger, a stacked box in the loading
  // area): no axis can keep them apart then, and the 15 need no look.
  if (deepInside(tt, ah)) return true;
  const btMatrix3x3 r = a.axes.transposeTimes(b.axes);  // b's axes in a's frame
  // Written out element by element (as the edge axes below): the loops'
  // index arithmetic cost as much as the sums.
  const btVector3& r0 = r[0];
  const btVector3& r1 = r[1];
  const btVector3& r2 = r[2];
  {
    // a's centre in b's frame.
    const float ta[3] = {-(tt[0] * r0.x() + tt[1] * r1.x() + tt[2] * r2.x()),
                         -(tt[0] * r0.y() + tt[1] * r1.y() + tt[2] * r2.y()),
                         -(tt[0] * r0.z() + tt[1] * r1.z() + tt[2] * r2.z())};
    if (deepInside(ta, bh)) return true;
  }
  const float absR[3][3] = {
      {std::fabs(r0.x()) + kParallel, std::fabs(r0.y()) + kParallel, std::fabs(r0.z()) + kParallel},
      {std::fabs(r1.x()) + kParallel, std::fabs(r1.y()) + kParallel, std::fabs(r1.z()) + kParallel},
      {std::fabs(r2.x()) + kParallel, std::fabs(r2.y()) + kParallel, std::fabs(r2.z()) + kParallel}};
  const auto faceOfAKeepsApart = [&](int i) {
    const float rb = bh[0] * absR[i][0] + bh[1] * absR[i][1] + bh[2] * absR[i][2];
    return std::fabs(tt[i]) >= ah[i] + rb;
  };
  if (faceOfAKeepsApart(0) || faceOfAKeepsApart(1) || faceOfAKeepsApart(2)) return false;
  const auto faceOfBKeepsApart = [&](int j) {
    const float ra = ah[0] * absR[0][j] + ah[1] * absR[1][j] + ah[2] * absR[2][j];
    const float d = tt[0] * r[0][j] + tt[1] * r[1][j] + tt[2] * r[2][j];
    return std::fabs(d) >= ra + bh[j];
  };
  if (faceOfBKeepsApart(0) || faceOfBKeepsApart(1) || faceOfBKeepsApart(2)) return false;
  // The nine edge-by-edge axes, written out with their index triples (i,
  // i+1, i+2 mod 3 and the same for j): most boxes tested here overlap, so
  // every axis runs, and index arithmetic was a third of the work.
  const auto edgeKeepsApart = [&](int i, int i1, int i2, int j, int j1, int j2) {
    const float ra = ah[i1] * absR[i2][j] + ah[i2] * absR[i1][j];
    const float rb = bh[j1] * absR[i][j2] + bh[j2] * absR[i][j1];
    const float d = tt[i2] * r[i1][j] - tt[i1] * r[i2][j];
    return std::fabs(d) >= ra + rb;
  };
  return !edgeKeepsApart(0, 1, 2, 0, 1, 2) && !edgeKeepsApart(0, 1, 2, 1, 2, 0) && !edgeKeepsApart(0, 1, 2, 2, 0, 1) &&
         !edgeKeepsApart(1, 2, 0, 0, 1, 2) && !edgeKeepsApart(1, 2, 0, 1, 2, 0) && !edgeKeepsApart(1, 2, 0, 2, 0, 1) &&
         !edgeKeepsApart(2, 0, 1, 0, 1, 2) && !edgeKeepsApart(2, 0, 1, 1, 2, 0) && !edgeKeepsApart(2, 0, 1, 2, 0, 1);
}

// An oriented box as five rows (centre, axes, half extents), for the memo of
// box pair answers.
void rowsOf(const Obb& b, btVector3 (&out)[5]) {
  out[0] = b.centre;
  out[1] = b.axes[0];
  out[2] = b.axes[1];
  out[3] = b.axes[2];
  out[4] = b.half;
}

// Whether an oriented box is bit for bit the one held as rows (the fourth
// float of each row is not part of the value).
bool sameRows(const Obb& b, const btVector3 (&rows)[5]) {
  // The lanes (of the first three) whose bits differ.
  const auto diff = [](const btVector3& x, const btVector3& y) {
    const __m128i eq = _mm_cmpeq_epi32(_mm_castps_si128(_mm_loadu_ps(&x.x())), _mm_castps_si128(_mm_loadu_ps(&y.x())));
    return ~_mm_movemask_ps(_mm_castsi128_ps(eq)) & 7;
  };
  return (diff(b.centre, rows[0]) | diff(b.axes[0], rows[1]) | diff(b.axes[1], rows[2]) | diff(b.axes[2], rows[3]) |
          diff(b.half, rows[4])) == 0;
}

// An object that holds only triggers: whatever it meets, the pair only
// needs to know where boxes overlap.
bool triggersOnly(const ObjRec& o) {
  return o.kind == ObjRec::Kind::BodyTriggers || (o.kind == ObjRec::Kind::Static && o.single && o.single->trigger);
}

// Places a box and finds its bounds.
TriggerBox placedBox(ShapeRec* s, const btBoxShape* box, const btTransform& world) {
  TriggerBox t{s, box, world, {}, {}};
  box->getAabb(world, t.min, t.max);
  return t;
}

// The boxes of a body-less shape or of a body's compound; false when the
// object holds anything but boxes (or is a character mover).
bool placeBoxes(const ObjRec& o, std::vector<TriggerBox>& out) {
  out.clear();
  if (o.kind == ObjRec::Kind::Static) {
    ShapeRec* s = o.single;
    if (!s || o.co->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    out.push_back(placedBox(s, static_cast<const btBoxShape*>(o.co->getCollisionShape()), o.co->getWorldTransform()));
    return true;
  }
  if (!o.isCompound() || !o.compound || o.dirty) return false;
  const int n = o.compound->getNumChildShapes();
  if (n != static_cast<int>(o.children.size())) return false;
  for (int i = 0; i < n; ++i) {
    ShapeRec* s = o.children[static_cast<size_t>(i)];
    const btCollisionShape* c = o.compound->getChildShape(i);
    if (!s || c->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    out.push_back(
        placedBox(s, static_cast<const btBoxShape*>(c), o.co->getWorldTransform() * o.compound->getChildTransform(i)));
  }
  return true;
}

}  // namespace

const std::vector<TriggerBox>* PhysicsWorld::Impl::boxesOf(const ObjRec& o, std::vector<TriggerBox>& scratch) {
  if (!o.isCompound()) return placeBoxes(o, scratch) ? &scratch : nullptr;
  // A compound does not move during a collision pass: placed once per pass.
  ObjRec& c = const_cast<ObjRec&>(o);
  if (c.boxesPass != collisionPass_) {
    c.boxesPass = collisionPass_;
    c.boxesOk = placeBoxes(c, c.boxes);
  }
  return c.boxesOk ? &c.boxes : nullptr;
}

void PhysicsWorld::Impl::passBounds(const ObjRec& o, btVector3& lo, btVector3& hi) {
  ObjRec& k = const_cast<ObjRec&>(o);
  if (k.boundsPass != collisionPass_) {
    k.boundsPass = collisionPass_;
    const btCollisionShape* shape = k.co->getCollisionShape();
    if (k.isCompound() && shape == k.compound.get() && k.compound->getNumChildShapes() == 1) {
      // One child: placed as Bullet's compound pairs place it, the same bits.
      k.compound->getChildShape(0)->getAabb(k.co->getWorldTransform() * k.compound->getChildTransform(0), k.passMin,
                                            k.passMax);
    } else {
      shape->getAabb(k.co->getWorldTransform(), k.passMin, k.passMax);
      if (k.isCompound()) {
        // The compound's box turned into the world holds every child's
        // bounds, up to rounding: a little room keeps it a true superset.
        const btVector3 extent = k.passMax - k.passMin;
        const btScalar room = btScalar(1e-3) + btScalar(1e-4) * std::max({extent.x(), extent.y(), extent.z()});
        const btVector3 r(room, room, room);
        k.passMin -= r;
        k.passMax += r;
      }
    }
  }
  lo = k.passMin;
  hi = k.passMax;
}

bool PhysicsWorld::Impl::compoundsApart(const btBroadphasePair& pair, const ObjRec& a, const ObjRec& b) {
  if (!a.isCompound() || !b.isCompound() || !a.compound || !b.compound) return false;
  if (a.co->getCollisionShape() != a.compound.get() || b.co->getCollisionShape() != b.compound.get()) return false;
  btVector3 alo, ahi, blo, bhi;
  passBounds(a, alo, ahi);
  passBounds(b, blo, bhi);
  if (TestAabbAgainstAabb2(alo, ahi, blo, bhi)) return false;
  // Bullet's compound pair keeps a child algorithm (each with its manifold)
  // while the children's bounds overlap and drops it at the first pass they
  // do not: a pair still holding one is left to Bullet to drop.
  if (pair.m_algorithm) {
    manifoldScratch_.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifoldScratch_);
    if (manifoldScratch_.size() > 0) return false;
  }
  return true;
}

namespace {
// Bit-for-bit equality of two poses (a -0 for a 0 counts as a change).
bool samePoseBits(const btTransform& a, const btTransform& b) {
  uint32_t diff = 0;
  const auto vec = [&diff](const btVector3& x, const btVector3& y) {
    for (int i = 0; i < 3; ++i) diff |= std::bit_cast<uint32_t>(x[i]) ^ std::bit_cast<uint32_t>(y[i]);
  };
  vec(a.getOrigin(), b.getOrigin());
  for (int r = 0; r < 3; ++r) vec(a.getBasis()[r], b.getBasis()[r]);
  return diff == 0;
}
}  // namespace

bool PhysicsWorld::Impl::unchangedSincePass(const ObjRec& o) {
  ObjRec& k = const_cast<ObjRec&>(o);
  if (k.seenPass != collisionPass_) {
    const btCollisionShape* shape = k.co->getCollisionShape();
    if (shape != k.compound.get() || k.compound->getNumChildShapes() != 1) {
      k.seenPass = k.sameSince = collisionPass_;
      k.seenShape = nullptr;
      return false;
    }
    // A child moved within the compound changes no revision: its place is compared.
    const btTransform& pose = k.co->getWorldTransform();
    const btTransform& childPose = k.compound->getChildTransform(0);
    const btCollisionShape* child = k.compound->getChildShape(0);
    const int revision = k.compound->getUpdateRevision();
    const bool same = k.seenPass + 1 == collisionPass_ && shape == k.seenShape && child == k.seenChild &&
                      revision == k.seenRevision && samePoseBits(pose, k.seenPose) &&
                      samePoseBits(childPose, k.seenChildPose);
    if (!same) {
      k.sameSince = collisionPass_;
      k.seenPose = pose;
      k.seenChildPose = childPose;
      k.seenShape = shape;
      k.seenChild = child;
      k.seenRevision = revision;
    }
    k.seenPass = collisionPass_;
  }
  return k.sameSince < collisionPass_;
}

bool PhysicsWorld::Impl::restingPair(const btBroadphasePair& pair, const ObjRec& a, const ObjRec& b) {
  if (!pair.m_algorithm || !a.isCompound() || !b.isCompound() || !a.compound || !b.compound) return false;
  // Bullet moves neither (and they never sleep): no solver reads their contacts.
  if (!a.co->isKinematicObject() || !b.co->isKinematicObject()) return false;
  if (a.co->getActivationState() != DISABLE_DEACTIVATION || b.co->getActivationState() != DISABLE_DEACTIVATION)
    return false;
  // Both are asked, so that each object's run of unchanged passes stays unbroken.
  const bool sameA = unchangedSincePass(a);
  const bool sameB = unchangedSincePass(b);
  return sameA && sameB;
}

namespace {
struct TreeHits : btDbvt::ICollide {
  std::vector<int>& out;
  explicit TreeHits(std::vector<int>& o) : out(o) {}
  void Process(const btDbvtNode* leaf) override { out.push_back(leaf->dataAsInt); }
};
}  // namespace

namespace {
// Whether a compound's only child (a box or a sphere) surely lies apart from
// the world box lo..hi, by bounds that hold the child's: its centre placed
// in the world, and its extents turned by the absolute values of the two
// rotations one after the other (never less than those of their product),
// with room for rounding and for the smallest Bullet shapes. Most pairs of
// a moving car with the road's triggers end here, before the child is
// placed in the world (a product of the two poses and Bullet's bounds).
bool onlyChildApartFrom(const ObjRec& c, const btVector3& lo, const btVector3& hi) {
  const ShapeRec* s = c.children.front();
  if (!s) return false;
  btVector3 h;
  if (s->geom.kind == ShapeGeometry::Kind::Box)
    h = toBt(s->geom.halfExtents);
  else if (s->geom.kind == ShapeGeometry::Kind::Sphere)
    h = btVector3(s->geom.radius, s->geom.radius, s->geom.radius);
  else
    return false;
  const btTransform& cw = c.co->getWorldTransform();
  const btTransform& ct = c.compound->getChildTransform(0);
  const btVector3 centre = cw(ct.getOrigin());
  const btMatrix3x3& a = cw.getBasis();
  const btMatrix3x3& b = ct.getBasis();
  const btVector3 inCompound(b[0].absolute().dot(h), b[1].absolute().dot(h), b[2].absolute().dot(h));
  btVector3 e(a[0].absolute().dot(inCompound), a[1].absolute().dot(inCompound), a[2].absolute().dot(inCompound));
  const btScalar room = btScalar(2e-3) + btScalar(1e-4) * std::max({e.x(), e.y(), e.z()}) +
                        btScalar(1e-5) * (std::fabs(centre.x()) + std::fabs(centre.y()) + std::fabs(centre.z()));
  e += btVector3(room, room, room);
  for (int i = 0; i < 3; ++i)
    if (centre[i] + e[i] < lo[i] || centre[i] - e[i] > hi[i]) return true;
  return false;
}
}  // namespace

bool PhysicsWorld::Impl::overlapCompoundBox(const ObjRec& c, const ObjRec& single, bool compoundFirst) {
  if (!c.isCompound() || !c.compound || c.dirty || single.kind != ObjRec::Kind::Static || !single.single) return false;
  const btDbvt* tree = c.compound->getDynamicAabbTree();
  const btCollisionShape* other = single.co->getCollisionShape();
  if (!tree || !tree->m_root || other->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  const int n = c.compound->getNumChildShapes();
  if (n != static_cast<int>(c.children.size())) return false;
  if (!c.boxesAndSpheres) return false;
  const auto* box = static_cast<const btBoxShape*>(other);
  // The box's bounds in the world are kept for the pass (a road trigger meets
  // several objects).
  btVector3 smin, smax;
  passBounds(single, smin, smax);
  const btTransform& sw = single.co->getWorldTransform();
  if (n == 1) {
    if (onlyChildApartFrom(c, smin, smax)) return true;
    // A compound of one box: placed in the world once per pass (boxesOf), so
    // the pair costs a bounds test and the test of two boxes.
    const std::vector<TriggerBox>* placed = boxesOf(c, boxesA_);
    if (placed && placed->size() == 1) {
      const TriggerBox& x = placed->front();
      if (!TestAabbAgainstAabb2(x.min, x.max, smin, smax)) return true;
      const Obb ox = obbOf(*x.box, x.world), os = obbOf(*box, sw);
      // The test is a function of the two boxes alone: the same two boxes
      // (a pair whose sides both stood still) get the answer they got.
      ObjRec& k = const_cast<ObjRec&>(c);
      if (!k.boxMemo) k.boxMemo = std::make_unique<ObjRec::BoxPairMemos>();
      ObjRec::BoxPairMemos& memos = *k.boxMemo;
      ObjRec::BoxPairMemo* memo = nullptr;
      for (ObjRec::BoxPairMemo& m : memos.entries)
        if (m.other == &single && m.compoundFirst == compoundFirst) memo = &m;
      bool hit;
      if (memo && sameRows(ox, memo->mine) && sameRows(os, memo->theirs)) {
        hit = memo->hit;
      } else {
        hit = compoundFirst ? obbOverlap(ox, os) : obbOverlap(os, ox);
        if (!memo) {
          memo = &memos.entries[memos.next];
          memos.next = static_cast<uint8_t>((memos.next + 1) % memos.entries.size());
          memo->other = &single;
          memo->compoundFirst = compoundFirst;
        }
        rowsOf(ox, memo->mine);
        rowsOf(os, memo->theirs);
        memo->hit = hit;
      }
      if (hit) triggerHits_.emplace_back(x.shape, single.single);
      return true;
    }
    btVector3 cmin, cmax;
    passBounds(c, cmin, cmax);
    if (!TestAabbAgainstAabb2(cmin, cmax, smin, smax)) return true;
  }
  // Larger compounds (a truck with its load): the box is turned into the
  // compound's frame once, the tree of child bounds picks the children near
  // it, and each is tested where it lies in the compound, with no product
  // of transforms per child.
  const btTransform rel = c.co->getWorldTransform().inverseTimes(sw);
  btVector3 lmin, lmax;
  box->getAabb(rel, lmin, lmax);
  treeHits_.clear();
  TreeHits hits(treeHits_);
  tree->collideTVNoStackAlloc(tree->m_root, btDbvtVolume::FromMM(lmin, lmax), treeStack_, hits);
  if (treeHits_.empty()) return true;
  std::sort(treeHits_.begin(), treeHits_.end());  // child order, as the placed-boxes test reports
  const Obb os = obbOf(*box, rel);
  const btVector3 h = box->getHalfExtentsWithMargin();
  for (int i : treeHits_) {
    if (i < 0 || i >= n) continue;
    ShapeRec* rec = c.children[static_cast<size_t>(i)];
    const btCollisionShape* cs = c.compound->getChildShape(i);
    const btTransform& ct = c.compound->getChildTransform(i);
    if (cs->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
      // Overlapping when the box's nearest point to the centre is closer than the radius.
      const float r = static_cast<const btSphereShape*>(cs)->getRadius();
      const btVector3 local = rel.invXform(ct.getOrigin());
      const btVector3 nearest(clamp(local.x(), -h.x(), h.x()), clamp(local.y(), -h.y(), h.y()),
                              clamp(local.z(), -h.z(), h.z()));
      if ((local - nearest).length2() < r * r) triggerHits_.emplace_back(rec, single.single);
      continue;
    }
    const Obb ox = obbOf(*static_cast<const btBoxShape*>(cs), ct);
    if (compoundFirst ? obbOverlap(ox, os) : obbOverlap(os, ox)) triggerHits_.emplace_back(rec, single.single);
  }
  return true;
}

bool PhysicsWorld::Impl::overlapTriggerPair(const ObjRec& a, const ObjRec& b) {
  if (!triggersOnly(a) && !triggersOnly(b)) return false;
  if (overlapCompoundBox(a, b, true) || overlapCompoundBox(b, a, false)) return true;
  const std::vector<TriggerBox>* xs = boxesOf(a, boxesA_);
  const std::vector<TriggerBox>* ys = xs ? boxesOf(b, boxesB_) : nullptr;
  if (!ys) return false;
  for (const TriggerBox& x : *xs) {
    const Obb ox = obbOf(*x.box, x.world);
    for (const TriggerBox& y : *ys) {
      if (!TestAabbAgainstAabb2(x.min, x.max, y.min, y.max)) continue;
      if (obbOverlap(ox, obbOf(*y.box, y.world))) triggerHits_.emplace_back(x.shape, y.shape);
    }
  }
  return true;
}

void PhysicsWorld::Impl::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info) {
  auto* co0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* co1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const ObjRec* a = recOf(co0);
  const ObjRec* b = recOf(co1);
  Impl* self = gDispatching;
  if (self && a && b && dispatcher.needsCollision(co0, co1)) {
    if (self->overlapTriggerPair(*a, *b)) {
      if (pair.m_algorithm) {  // made before the pair held only triggers: drop its manifold
        pair.m_algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
        pair.m_algorithm = nullptr;
      }
      return;
    }
    if (self->compoundsApart(pair, *a, *b)) return;
    if (self->restingPair(pair, *a, *b)) return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// ---- the step ----------------------------------------------------------------------

void PhysicsWorld::Impl::step(float dt) {
  sync(true);
  // Without a body or a character mover nothing moves by physics and no pair
  // can form (two body-less shapes never meet): Bullet's step would find
  // nothing, so a scene without actors pays nothing for it.
  if (!bodies_.empty() || moverCount_ > 0) {
    applyWheels(dt);
    sweepFastMovers();
    // maxSubSteps 0: exactly one internal step of dt, no interpolation.
    triggerHits_.clear();
    // With every dynamic body asleep (or none at all) Bullet would integrate
    // and solve nothing: only the pairs are wanted.
    bool awake = false;
    kinematicScratch_.clear();
    for (auto& b : bodies_) {
      if (!b->solids.inWorld) {
        // Outside Bullet's world (no solid shape): its velocity as Bullet's step would keep it.
        if (b->kinematic) saveKinematic(*b, dt);
        continue;
      }
      if (b->kinematic)
        kinematicScratch_.push_back(b.get());
      else if (b->rb->isActive())
        awake = true;
    }
    // Everything else in the world is a static shape put to sleep after its
    // one awake step (see wokenStatics_).
    mayBeActive_.clear();
    // The sync keeps the bounds of kinematic objects (see setBounds).
    for (auto& b : bodies_)
      if (b->solids.inWorld && !b->solids.keepsLooseBounds()) mayBeActive_.push_back(b->solids.co);
    for (ShapeRec* m : movers_)
      if (m->single && m->single->inWorld) mayBeActive_.push_back(m->single->co);
    for (ObjRec* o : wokenStatics_)
      if (o && o->inWorld) mayBeActive_.push_back(o->co);
    std::sort(mayBeActive_.begin(), mayBeActive_.end(), [](const btCollisionObject* x, const btCollisionObject* y) {
      return x->getWorldArrayIndex() < y->getWorldArrayIndex();
    });
    mayBeActive_.erase(std::unique(mayBeActive_.begin(), mayBeActive_.end()), mayBeActive_.end());
    world->mayBeActive = &mayBeActive_;
    gDispatching = this;
    ++collisionPass_;
    if (awake)
      world->stepSimulation(dt, 0);
    else
      world->stepAsleep(dt, kinematicScratch_);
    gDispatching = nullptr;
    world->mayBeActive = nullptr;
    castPendingSweeps();
    writeBackBodies();
    updateWheelSpin(dt);
  }
  gatherPairs();
  diffPairs();
  flushEvents();
}

void PhysicsWorld::Impl::writeBackBodies() {
  for (auto& bp : bodies_) {
    BodyRec& b = *bp;
    if (b.kinematic) continue;
    const btTransform& t = b.rb->getWorldTransform();
    const Vec3 p = toVec(t.getOrigin());
    const Quat q = toQuat(t.getRotation());
    Node& n = b.body->node();
    Pose now;
    composeUp(&n, nullptr, Vec3{}, now);
    if (now.p == p && now.q == q) continue;
    // Most of a resting body's steps hand back the very bits the node holds:
    // such a write keeps the node's change stamp.
    n.setWorldPose(p, q);
    composeUp(&n, nullptr, Vec3{}, now);
    b.pos = now.p;
    b.rot = now.q;
  }
}

// ---- a step without awake dynamic bodies ---------------------------------------------
//
// Bullet's step is: save the kinematic velocities, gravity on awake bodies,
// damping and predicted poses of the dynamic ones, predictive contacts,
// collision detection, islands (which wake sleepers touched by a kinematic
// body), the solver, integration, actions, activation timers, forces
// cleared. With every dynamic body asleep (zero velocity, nothing to
// integrate) only the velocities, the detection and the bookkeeping after
// it have an effect, unless the island pass would wake a body.

namespace {
// Nonzero where x, y or z differ (a vector's fourth lane is not compared).
// Every kinematic body's save asks for a dozen of these.
[[gnu::always_inline]] inline uint32_t bitsDiff(const btVector3& a, const btVector3& b) {
#if defined(__SSE2__)
  // A btVector3 is four floats: one load each.
  static_assert(sizeof(btVector3) == 16);
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&a.x()));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&b.x()));
  return static_cast<uint32_t>(~_mm_movemask_epi8(_mm_cmpeq_epi32(x, y)) & 0x0fff);
#else
  using physics_bits::bitsDiff;
  return bitsDiff(a.x(), b.x()) | bitsDiff(a.y(), b.y()) | bitsDiff(a.z(), b.z());
#endif
}
[[gnu::always_inline]] inline uint32_t bitsDiff(const btMatrix3x3& x, const btMatrix3x3& y) {
  return bitsDiff(x[0], y[0]) | bitsDiff(x[1], y[1]) | bitsDiff(x[2], y[2]);
}
[[gnu::always_inline]] inline uint32_t bitsDiff(const btTransform& a, const btTransform& b) {
  return bitsDiff(a.getOrigin(), b.getOrigin()) | bitsDiff(a.getBasis(), b.getBasis());
}
}  // namespace

void saveKinematic(BodyRec& b, btScalar dt) {
  // Outside Bullet's world nothing but the calls that note a write changes
  // the body: untouched since a still save, the save would find it the same.
  if (b.stillSaved && b.stillWrites == b.writes && !b.solids.inWorld && physics_bits::bitsDiff(dt, b.stillDt) == 0)
    return;
  btRigidBody& rb = *b.rb;
  const btTransform& now = rb.getWorldTransform();
  // Bullet's save sets the velocities from the kept pose to the pose now and
  // keeps the pose now: with both the still pose of the last save and the
  // velocities as it left them, it would write the same values again.
  if (b.stillSaved && physics_bits::bitsDiff(dt, b.stillDt) == 0 &&
      (bitsDiff(now, b.stillPose) | bitsDiff(rb.getInterpolationWorldTransform(), b.stillPose) |
       bitsDiff(rb.getLinearVelocity(), b.stillLin) | bitsDiff(rb.getAngularVelocity(), b.stillAng) |
       bitsDiff(rb.getInterpolationLinearVelocity(), b.stillLin) |
       bitsDiff(rb.getInterpolationAngularVelocity(), b.stillAng)) == 0) {
    b.stillWrites = b.writes;  // what was written since left it as it was
    return;
  }
  const btTransform& kept = rb.getInterpolationWorldTransform();
  const bool still = bitsDiff(kept, now) == 0;
  if (dt != 0 && !rb.getMotionState() && b.turnSaved && physics_bits::bitsDiff(dt, b.turnDt) == 0 &&
      (bitsDiff(kept.getBasis(), b.turnFrom) | bitsDiff(now.getBasis(), b.turnTo)) == 0) {
    // Bullet's save, with the angular velocity it worked out for the same
    // two rotations (a body moving without turning keeps hitting it).
    const btVector3 lin = (now.getOrigin() - kept.getOrigin()) / dt;
    rb.setLinearVelocity(lin);
    rb.setAngularVelocity(b.turnAng);
    rb.setInterpolationLinearVelocity(lin);
    rb.setInterpolationAngularVelocity(b.turnAng);
    rb.setInterpolationWorldTransform(now);
  } else {
    const btMatrix3x3 from = kept.getBasis();
    rb.saveKinematicState(dt);
    if (dt != 0 && !rb.getMotionState()) {
      b.turnFrom = from;
      b.turnTo = now.getBasis();
      b.turnDt = dt;
      b.turnAng = rb.getAngularVelocity();
      b.turnSaved = true;
    }
  }
  b.stillSaved = still;
  if (!still) return;
  b.stillWrites = b.writes;
  b.stillPose = now;
  b.stillDt = dt;
  b.stillLin = rb.getLinearVelocity();
  b.stillAng = rb.getAngularVelocity();
}

void StepWorld::stepAsleep(btScalar dt, const std::vector<BodyRec*>& kinematic) {
  for (BodyRec* b : kinematic)
    if (b->rb->getActivationState() != ISLAND_SLEEPING) saveKinematic(*b, dt);
  btDispatcherInfo& info = getDispatchInfo();
  info.m_timeStep = dt;
  info.m_stepCount = 0;
  info.m_debugDraw = getDebugDrawer();
  createPredictiveContacts(dt);  // drops the last step's; a sleeping body makes none
  performDiscreteCollisionDetection();
  if (kinematicWakesSleeper()) {  // the rest of Bullet's step, as it would run
    calculateSimulationIslands();
    getSolverInfo().m_timeStep = dt;
    solveConstraints(getSolverInfo());
    integrateTransforms(dt);
  }
  updateActions(dt);
  updateActivationState(dt);
  synchronizeMotionStates();
  clearForces();
}

void StepWorld::updateAabbs() {
  if (!mayBeActive) {
    btDiscreteDynamicsWorld::updateAabbs();
    return;
  }
  for (btCollisionObject* o : *mayBeActive)
    if (getForceUpdateAllAabbs() || o->isActive()) updateSingleAabb(o);
}

bool StepWorld::kinematicWakesSleeper() {
  auto wakes = [](const btCollisionObject* k, const btCollisionObject* o) {
    return k->isKinematicObject() && k->getActivationState() != ISLAND_SLEEPING && k->hasContactResponse() &&
           o->getInternalType() == btCollisionObject::CO_RIGID_BODY && !o->isStaticOrKinematicObject() &&
           o->getActivationState() == ISLAND_SLEEPING;
  };
  btDispatcher* d = getDispatcher();
  const int n = d->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    if (wakes(a, b) || wakes(b, a)) return true;
  }
  return false;
}

// ---- tunnelling: sweeps of fast kinematic and body-less movers -----------------------

namespace {
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  const PhysicsWorld::Impl& impl;
  ShapeRec& mover;
  const ObjRec& from;
  std::vector<std::pair<ShapeRec*, ShapeRec*>>& out;
  SweepCollector(const PhysicsWorld::Impl& i, ShapeRec& m, const ObjRec& f,
                 std::vector<std::pair<ShapeRec*, ShapeRec*>>& o)
      : impl(i), mover(m), from(f), out(o) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ObjRec* o = recOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return o && o != &from && impl.canPair(from, *o);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    const ObjRec* o = recOf(r.m_hitCollisionObject);
    ShapeRec* other = o ? o->shapeAt(r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1) : nullptr;
    if (other && other != &mover && (mover.trigger || other->trigger)) out.emplace_back(&mover, other);
    return m_closestHitFraction;  // stays 1: every hit along the way is reported
  }
};

// The broadphase leaves whose bounds meet a sweep's.
struct SweepCandidates : btDbvt::ICollide {
  std::vector<const btDbvtNode*>& out;
  explicit SweepCandidates(std::vector<const btDbvtNode*>& o) : out(o) {}
  void Process(const btDbvtNode* leaf) override { out.push_back(leaf); }
};

// Bullet's cast turns a shape whose two poses have the same basis by the
// angle float rounding leaves between them; this covers its drift.
constexpr float kSweepSlack = 0.05f;
// Bullet's cast meets a shape it comes within 0.001 of. A slide is taken to
// stay clear of a box only beyond this gap, which also covers that drift
// (under a thousandth of a radian) over the mover's reach.
constexpr float kSweepGap = 0.01f;
constexpr float kSweepGapPerReach = 0.002f;

}  // namespace

// Bullet's convexSweepTest walks the broadphase with a fat ray, which costs
// more than the cast itself for the short moves of a step. The cast only
// ever reports shapes within reach of the swept shape, so the objects whose
// bounds meet a box that holds it along the whole way are a superset of
// what the fat ray finds, and each is asked exactly as convexSweepTest asks.
btDbvtVolume PhysicsWorld::Impl::sweepBounds(const ShapeRec& s, const btTransform& a, const btTransform& b) {
  const btConvexShape& shape = *s.bt;
  btVector3 lo, hi;
  if (a.getBasis() == b.getBasis()) {  // a slide: the bounds of both ends hold the way between
    btVector3 lo2, hi2;
    shape.getAabb(a, lo, hi);
    shape.getAabb(b, lo2, hi2);
    lo.setMin(lo2);
    hi.setMax(hi2);
  } else {  // turning: the shape stays within its bounding sphere about its origin's path
    btVector3 centre;
    btScalar r = 0;
    shape.getBoundingSphere(centre, r);
    r += centre.length();
    lo = a.getOrigin();
    lo.setMin(b.getOrigin());
    hi = a.getOrigin();
    hi.setMax(b.getOrigin());
    lo -= btVector3(r, r, r);
    hi += btVector3(r, r, r);
  }
  const btVector3 slack(kSweepSlack, kSweepSlack, kSweepSlack);
  return btDbvtVolume::FromMM(lo - slack, hi + slack);
}

void PhysicsWorld::Impl::findSweepCandidates(const btDbvtVolume& bounds) {
  sweepFound_.clear();
  SweepCandidates found(sweepFound_);
  for (const btDbvt& set : broadphase->m_sets) set.collideTVNoStackAlloc(set.m_root, bounds, sweepStack_, found);
}

void PhysicsWorld::Impl::sweepOne(ShapeRec& s, const ObjRec& from, const btTransform& a, const btTransform& b,
                                  const btDbvtVolume& bounds) {
  const btConvexShape& shape = *s.bt;
  const bool slide = a.getBasis() == b.getBasis();
  const btScalar gap = kSweepGap + kSweepGapPerReach * s.reach;
  SweepCollector cb(*this, s, from, swept_);
  for (const btDbvtNode* leaf : sweepFound_) {
    if (!Intersect(leaf->volume, bounds)) continue;  // found for another shape of the body
    auto* co = static_cast<btCollisionObject*>(static_cast<const btBroadphaseProxy*>(leaf->data)->m_clientObject);
    if (!cb.needsCollision(co->getBroadphaseHandle())) continue;
    const ObjRec* o = recOf(co);
    if (o->kind != ObjRec::Kind::Static) {
      btCollisionWorld::objectQuerySingle(&shape, a, b, co, co->getCollisionShape(), co->getWorldTransform(), cb, 0.0f);
      continue;
    }
    // A body-less shape: the collector keeps a hit on it only when one side
    // is a trigger, and a box the slide never comes near cannot be hit.
    ShapeRec* other = o->single;
    if (!other || other == &s || !(s.trigger || other->trigger)) continue;
    const btCollisionShape* cs = co->getCollisionShape();
    if (slide && cs->getShapeType() == BOX_SHAPE_PROXYTYPE &&
        slideStaysApart(shape, a, b.getOrigin() - a.getOrigin(), *static_cast<const btBoxShape*>(cs),
                        co->getWorldTransform(), gap))
      continue;
    // It stands still through the step, so its cast can wait until the
    // collision pass, which finds most such pairs overlapping at the end.
    pendingSweeps_.push_back({&s, &from, other, co, a, b});
  }
}

void PhysicsWorld::Impl::castPendingSweeps() {
  for (const PendingSweep& p : pendingSweeps_) {
    const auto same = [&](const std::pair<ShapeRec*, ShapeRec*>& h) {
      return (h.first == p.mover && h.second == p.other) || (h.first == p.other && h.second == p.mover);
    };
    if (std::any_of(triggerHits_.begin(), triggerHits_.end(), same)) continue;  // reported either way
    SweepCollector cb(*this, *p.mover, *p.from, swept_);
    btCollisionWorld::objectQuerySingle(p.mover->bt.get(), p.a, p.b, p.co, p.co->getCollisionShape(),
                                        p.co->getWorldTransform(), cb, 0.0f);
  }
  pendingSweeps_.clear();
}

void PhysicsWorld::Impl::sweepFastMovers() {
  swept_.clear();
  pendingSweeps_.clear();
  const float thin = minExtentAll_;
  for (auto& bp : bodies_) {
    BodyRec& b = *bp;
    if (!b.kinematic || !b.prevValid) continue;
    const float d = distance(b.pos, b.prevPos);
    if (d > kMaxSweep) continue;
    const bool turned = !(b.prevRot == b.rot);
    // Without a turn every child moved by d, and the loop below skips each
    // child that d cannot carry past (no child is thinner than the body's
    // thinnest): the angle, which rounding keeps from being 0, is not needed.
    const float bound = turned ? d + angleBetween(b.prevRot, b.rot) * kDegToRad * b.reach : d;
    if (bound <= b.minExtent + thin) continue;  // nothing can be skipped over
    const btTransform from = toBt(b.prevPos, b.prevRot), to = toBt(b.pos, b.rot);
    // The body's swept shapes share one search of the broadphase.
    sweepJobs_.clear();
    btDbvtVolume all;
    for (ObjRec* o : {&b.solids, &b.triggers}) {
      if (!o->inWorld) continue;
      for (ShapeRec* c : o->children) {
        if (!c || c->index < 0) continue;
        if (!turned && d <= c->minExtent + thin) continue;  // every child moved by d
        // The child's origin at both ends first: those are the origins of
        // the composed poses to the bit, and most children of a turning
        // body move less than their thickness.
        const btVector3 at = toBt(c->pos);
        if ((to(at) - from(at)).length() <= c->minExtent + thin) continue;
        const btTransform rel = toBt(c->pos, c->rot);
        const btTransform a = from * rel, z = to * rel;
        const btDbvtVolume bounds = sweepBounds(*c, a, z);
        if (sweepJobs_.empty())
          all = bounds;
        else
          Merge(all, bounds, all);
        sweepJobs_.push_back({c, o, a, z, bounds});
      }
    }
    if (sweepJobs_.empty()) continue;
    findSweepCandidates(all);
    for (const SweepJob& j : sweepJobs_) sweepOne(*j.shape, *j.from, j.a, j.b, j.bounds);
  }
  for (ShapeRec* s : movedSingles_) {
    if (!s || !s->obj || !s->obj->inWorld) continue;
    const float d = distance(s->prevPos, s->stepPos);
    if (d > kMaxSweep || d <= s->minExtent + thin) continue;
    const btTransform a = toBt(s->prevPos, s->prevRot), z = toBt(s->stepPos, s->stepRot);
    const btDbvtVolume bounds = sweepBounds(*s, a, z);
    findSweepCandidates(bounds);
    sweepOne(*s, *s->obj, a, z, bounds);
  }
}

// ---- reports -------------------------------------------------------------------------

void PhysicsWorld::Impl::addPair(ShapeRec* a, ShapeRec* b, bool trigger) {
  if (a->id > b->id) std::swap(a, b);
  PairState p;
  p.key = (static_cast<uint64_t>(a->id) << 32) | b->id;
  p.a = a;
  p.b = b;
  p.trigger = trigger;
  cur_.push_back(p);
}

void PhysicsWorld::Impl::gatherPairs() {
  cur_.clear();
  const int nm = dispatcher->getNumManifolds();
  for (int i = 0; i < nm; ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const int nc = m->getNumContacts();
    if (nc == 0) continue;
    const ObjRec* oa = recOf(m->getBody0());
    const ObjRec* ob = recOf(m->getBody1());
    if (!oa || !ob) continue;
    // A pair Bullet kept from before a body was nested under another.
    if (oa->body && ob->body && !canPair(*oa, *ob)) continue;
    for (int j = 0; j < nc; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      // Child indices are only set for the compound side of a pair.
      ShapeRec* sa = oa->shapeAt(oa->isCompound() ? pt.m_index0 : -1);
      ShapeRec* sb = ob->shapeAt(ob->isCompound() ? pt.m_index1 : -1);
      if (!sa || !sb || sa == sb) continue;
      const bool trig = sa->trigger || sb->trigger;
      if (pt.getDistance() >= (trig ? 0.0f : kContactSlop)) continue;
      addPair(sa, sb, trig);
    }
  }
  for (auto& [a, b] : triggerHits_) addPair(a, b, true);
  triggerHits_.clear();
  for (auto& [a, b] : swept_) addPair(a, b, true);
  physics_order::sortByKey(cur_);
  cur_.erase(
      std::unique(cur_.begin(), cur_.end(), [](const PairState& x, const PairState& y) { return x.key == y.key; }),
      cur_.end());
}

void PhysicsWorld::Impl::queue(ReportType t, const PairState& p, size_t at) {
  events_.push_back({t, p.key, p.ha, p.hb, at});
}

void PhysicsWorld::Impl::diffPairs() {
  next_.clear();
  auto born = [&](PairState n) {
    n.ha = n.a->shape;
    n.hb = n.b->shape;
    n.delivered = false;
    ++n.a->pairCount;
    ++n.b->pairCount;
    next_.push_back(n);
    queue(n.trigger ? ReportType::Enter : ReportType::CollisionEnter, n, next_.size() - 1);
  };
  auto gone = [&](const PairState& o) {
    --o.a->pairCount;
    --o.b->pairCount;
    if (o.trigger && o.delivered) queue(ReportType::Exit, o);
  };
  size_t i = 0, j = 0;
  while (i < pairs_.size() || j < cur_.size()) {
    if (j == cur_.size() || (i < pairs_.size() && pairs_[i].key < cur_[j].key)) {
      gone(pairs_[i++]);
    } else if (i == pairs_.size() || cur_[j].key < pairs_[i].key) {
      born(cur_[j++]);
    } else {
      const PairState& o = pairs_[i++];
      PairState n = cur_[j++];
      if (o.trigger == n.trigger) {
        n.ha = o.ha;
        n.hb = o.hb;
        n.delivered = o.delivered;
        next_.push_back(n);
        if (n.trigger) queue(n.delivered ? ReportType::Stay : ReportType::Enter, n, next_.size() - 1);
      } else {
        gone(o);
        born(n);
      }
    }
  }
  pairs_.swap(next_);
}

PairState* PhysicsWorld::Impl::findPair(uint64_t key) {
  auto it =
      std::lower_bound(pairs_.begin(), pairs_.end(), key, [](const PairState& p, uint64_t k) { return p.key < k; });
  return it != pairs_.end() && it->key == key ? &*it : nullptr;
}

void PhysicsWorld::Impl::flushEvents() {
  if (dispatching_) return;  // the running dispatch picks them up
  dispatching_ = true;
  for (size_t i = 0; i < events_.size(); ++i) {
    const ReportEvent e = events_[i];  // a copy: callbacks may queue more
    deliver(e);
  }
  events_.clear();
  dispatching_ = false;
}

namespace {
void notify(SceneObject& obj, ReportType type, Shape& other) {
  if (!obj.activeInHierarchy() || obj.isPendingDestroy()) return;
  const auto& comps = obj.components();
  const size_t n = comps.size();  // components added by a callback wait for the next report
  for (size_t i = 0; i < n && i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (!c->isActiveAndEnabled() || c->isPendingDestroy()) continue;
    switch (type) {
      case ReportType::Enter:
        c->onTriggerEnter(other);
        break;
      case ReportType::Stay:
        c->onTriggerStay(other);
        break;
      case ReportType::Exit:
        c->onTriggerExit(other);
        break;
      case ReportType::CollisionEnter:
        c->onCollisionEnter(other);
        break;
    }
  }
}
}  // namespace

bool PhysicsWorld::Impl::hearsStays(ShapeRec& s) {
  const SceneObject& o = s.shape->object();
  // A component added, destroyed, enabled or disabled stamps its object anew.
  const uint64_t stamp = o.structureStamp();
  if (s.staysSeen != stamp) {
    s.staysSeen = stamp;
    s.hearsStays = false;
    for (const auto& c : o.components())
      if (c->type().hasTriggerStay) {
        s.hearsStays = true;
        break;
      }
  }
  return s.hearsStays;
}

void PhysicsWorld::Impl::deliver(const ReportEvent& e) {
  if (!e.a || !e.b) return;
  const auto pairOf = [&]() -> PairState* {
    return e.at < pairs_.size() && pairs_[e.at].key == e.key ? &pairs_[e.at] : findPair(e.key);
  };
  if (e.type != ReportType::Exit) {
    PairState* p = pairOf();
    if (!p) return;  // ended by a callback earlier in this dispatch
    p->delivered = true;
    if (e.type == ReportType::Stay) {
      // Most stays reach objects none of whose components listens to them
      // (the road's triggers, a car's body): those calls would do nothing.
      // The pair's sides are the event's, in the same order; the second is
      // asked after the first side's callbacks (they may add a listener).
      if (hearsStays(*p->a)) notify(e.a->object(), e.type, *e.b);
      if (!e.a || !e.b) return;
      p = pairOf();
      if (!p || hearsStays(*p->b)) notify(e.b->object(), e.type, *e.a);
      return;
    }
  }
  notify(e.a->object(), e.type, *e.b);
  if (!e.a || !e.b) return;
  notify(e.b->object(), e.type, *e.a);
}

}  // namespace haul
