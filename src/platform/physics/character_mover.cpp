// The character mover: collide-and-slide with Bullet convex sweeps, a step-up
// for low ledges, and pushing out of shapes it starts inside.
#include "platform/physics/character_mover.h"

#include "platform/frame/engine.h"
#include "platform/physics/capsule_shape.h"
#include "platform/physics/physics_world_impl.h"

namespace haul {

HAUL_REGISTER_COMPONENT(CharacterMover)
void CharacterMover::describe(TypeBuilder<CharacterMover>& t) {
  t.template field<Vec3>("centre", &CharacterMover::centre)
      .field("radius", &CharacterMover::radius)
      .field("height", &CharacterMover::height)
      .field("stepOffset", &CharacterMover::stepOffset)
      .field("skinWidth", &CharacterMover::skinWidth);
}

ShapeGeometry CharacterMover::geometry(Vec3 s) const {
  return capsuleGeometry(radius, height, 1, s);
}

void CharacterMover::move(Vec3 delta) {
  engine().physics().impl().moveCharacter(*this, delta);
}

namespace {

const ObjRec* recOf(const btCollisionObject* co) {
  return co ? static_cast<const ObjRec*>(co->getUserPointer()) : nullptr;
}

// Solid things a mover bumps into: not itself, not triggers, not its own children.
bool blocks(const PhysicsWorld::Impl& impl, const ObjRec& self, const btCollisionObject* co) {
  if (co == self.co || !co->hasContactResponse()) return false;
  const ObjRec* o = recOf(co);
  return o && impl.canPair(self, *o);
}

struct MoverSweep : btCollisionWorld::ClosestConvexResultCallback {
  const PhysicsWorld::Impl& impl;
  const ObjRec& self;
  btVector3 dir;
  MoverSweep(const PhysicsWorld::Impl& i, const ObjRec& s, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), impl(i), self(s), dir((to - from).normalized()) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return blocks(impl, self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 n = normalInWorldSpace
                            ? r.m_hitNormalLocal
                            : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(dir) >= -1e-3f) return m_closestHitFraction;  // touching, but not in the way
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

struct Penetration : btCollisionWorld::ContactResultCallback {
  const PhysicsWorld::Impl& impl;
  const ObjRec& self;
  float depth = 0;
  btVector3 normal{0, 0, 0};
  Penetration(const PhysicsWorld::Impl& i, const ObjRec& s) : impl(i), self(s) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return blocks(impl, self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    const float d = cp.getDistance();
    if (-d > depth) {
      depth = -d;
      // The normal points from B to A: towards the mover when it is A.
      normal = w0->getCollisionObject() == self.co ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
    return 0;
  }
};

struct SweepHit {
  float travel = 0;
  Vec3 normal;
};

}  // namespace

void PhysicsWorld::Impl::moveCharacter(CharacterMover& m, Vec3 delta) {
  Node& node = m.node();
  ShapeRec* s = m.rec_;
  if (!s) {  // not in the world: the node just moves
    node.setPosition(node.position() + delta);
    return;
  }
  prepareForQuery();
  ObjRec& o = *s->single;
  btConvexShape* shape = s->bt.get();
  Pose w;
  composeUp(&node, nullptr, m.centre, w);
  const Quat rot = w.q;
  const Vec3 start = w.p;
  Vec3 pos = start;

  const float skin = std::max(m.skinWidth, 0.0f);
  // Sweeps from a to b, a skin further; on a hit, `travel` is how far the
  // capsule may go towards b and still keep the skin.
  auto sweep = [&](Vec3 a, Vec3 b, SweepHit& hit) {
    const float len = distance(a, b);
    if (len < 1e-7f) return false;
    const Vec3 dir = (b - a) / len;
    const Vec3 far = b + dir * skin;
    MoverSweep cb(*this, o, toBt(a), toBt(far));
    world->convexSweepTest(shape, toBt(a, rot), toBt(far, rot), cb, 0.0f);
    if (!cb.hasHit()) return false;
    hit.travel = clamp(cb.m_closestHitFraction * (len + skin) - skin, 0.0f, len);
    // Drop the noise of the contact normal, so that sliding along a wall
    // does not creep up or down.
    Vec3 n = toVec(cb.m_hitNormalWorld);
    for (float* c : {&n.x, &n.y, &n.z})
      if (std::fabs(*c) < 1e-3f) *c = 0;
    hit.normal = normalize(n);
    return true;
  };

  // Out of anything the capsule was left inside (a wall moved onto it).
  for (int i = 0; i < 4; ++i) {
    o.co->setWorldTransform(toBt(pos, rot));
    Penetration pen(*this, o);
    world->contactTest(o.co, pen);
    if (pen.depth <= 1e-4f) break;
    pos += toVec(pen.normal) * (pen.depth + 1e-4f);
  }

  bool grounded = false, triedStep = false;
  Vec3 remaining = delta;
  for (int iter = 0; iter < 4; ++iter) {
    const float len = length(remaining);
    if (len < 1e-6f) break;
    const Vec3 dir = remaining / len;
    SweepHit hit;
    if (!sweep(pos, pos + remaining, hit)) {
      pos += remaining;
      break;
    }
    const float travel = hit.travel;
    pos += dir * travel;
    if (hit.normal.y > 0.7f) grounded = true;
    Vec3 left = dir * (len - travel);

    // A low ledge: go up, across, and back down onto it.
    const Vec3 across{left.x, 0, left.z};
    if (!triedStep && m.stepOffset > 0 && std::fabs(hit.normal.y) < 0.7f && length(across) > 1e-5f) {
      triedStep = true;
      SweepHit h;
      float up = m.stepOffset;
      if (sweep(pos, pos + Vec3{0, up, 0}, h)) up = h.travel;
      const Vec3 raised = pos + Vec3{0, up, 0};
      const float al = length(across);
      float fwd = al;
      if (sweep(raised, raised + across, h)) fwd = h.travel;
      if (up > 1e-4f && fwd > 1e-3f) {
        const Vec3 moved = raised + across / al * fwd;
        float down = up;
        if (sweep(moved, moved - Vec3{0, up, 0}, h)) down = h.travel;
        if (down < up - 1e-4f) {  // something to stand on up there
          pos = moved - Vec3{0, down, 0};
          grounded = true;
          remaining = Vec3{0, left.y, 0};
          continue;
        }
      }
    }
    // Slide: drop the part of the move that goes into the surface.
    const float into = dot(left, hit.normal);
    if (into < 0) left -= hit.normal * into;
    remaining = left;
  }

  const Vec3 disp = pos - start;
  node.setPosition(node.position() + disp);
  composeUp(&node, nullptr, m.centre, w);
  s->pos = w.p;
  s->rot = w.q;
  o.co->setWorldTransform(toBt(w.p, w.q));
  if (o.inWorld) world->updateSingleAabb(o.co);
  m.grounded_ = grounded;
  const float dt = engine.deltaTime();
  m.velocity_ = dt > 0 ? disp / dt : Vec3{};
}

}  // namespace haul
