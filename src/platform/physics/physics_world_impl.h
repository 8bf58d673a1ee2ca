// Internal to the physics service: the Bullet world and the records that tie
// shapes and bodies to Bullet objects. Only files in src/platform/physics/
// include this header.
//
// How shapes map to Bullet:
// - a shape without a body (and a character mover) has a collision object of
//   its own, placed at the shape's world pose;
// - a body has a btRigidBody whose compound holds its solid shapes, and a
//   second, contact-free collision object whose compound holds its trigger
//   shapes (a trigger must not push anything, and Bullet's no-response flag
//   is per object, not per child). Both sit at the body's pose.
// Every collision object's user pointer is its ObjRec; a contact point's
// child index picks the shape inside a compound.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/object/handle.h"
#include "platform/physics/compound_bounds.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/shape.h"

namespace haul {

class Engine;
class Node;
class PhysicsBody;
class PhysicsWheel;
class CharacterMover;
class SceneObject;
struct BodyRec;
struct ShapeRec;

inline btVector3 toBt(Vec3 v) {
  return {v.x, v.y, v.z};
}
inline btQuaternion toBt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline btTransform toBt(Vec3 p, Quat q) {
  return btTransform(toBt(q), toBt(p));
}
inline Vec3 toVec(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline Quat toQuat(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

// A placement composed from a chain of nodes.
struct Pose {
  Vec3 p;
  Quat q;
  Vec3 s = Vec3::one();
};

// Composes the point `local` of node n's space (with n's rotation and scale)
// up the parents until `stop` (exclusive; nullptr: the scene root).
void composeUp(const Node* n, const Node* stop, Vec3 local, Pose& out);

// A box of a trigger-only object, placed in the world, with its bounds.
struct TriggerBox {
  ShapeRec* shape;
  const btBoxShape* box;
  btTransform world;
  btVector3 min, max;
};

// A body's compound, whose children come and go one at a time.
class BodyCompound : public btCompoundShape {
 public:
  using btCompoundShape::btCompoundShape;
  // The local bounds after a child was removed: the root of the tree of
  // child bounds holds their union exactly, so the children need no new look.
  void boundsFromTree() {
    const btDbvt* tree = getDynamicAabbTree();
    if (!tree || !tree->m_root) {
      recalculateLocalAabb();
      return;
    }
    m_localAabbMin = tree->m_root->volume.Mins();
    m_localAabbMax = tree->m_root->volume.Maxs();
  }
  // getAabb's bounds at pose t, the same bits, without the virtual calls.
  void placedBounds(const btTransform& t, btVector3& lo, btVector3& hi) const {
    placeCompoundBounds(m_localAabbMin, m_localAabbMax, m_collisionMargin, m_children.size() == 0, t, lo, hi);
  }
};

// One Bullet collision object and the shapes it holds.
struct ObjRec {
  enum class Kind : uint8_t { Static, Mover, BodySolids, BodyTriggers };
  Kind kind = Kind::Static;
  btCollisionObject* co = nullptr;         // the rigid body for BodySolids
  std::unique_ptr<btCollisionObject> own;  // the object for the other kinds
  std::unique_ptr<BodyCompound> compound;  // body kinds
  // Compound order. A shape that joins or leaves a built compound is added
  // or removed there at once (Bullet moves the last child into a removed
  // one's place, and so does this list); otherwise the entry is appended, or
  // set to nullptr, and the compound is built anew (childrenStale).
  std::vector<ShapeRec*> children;
  BodyRec* body = nullptr;     // body kinds
  ShapeRec* single = nullptr;  // Static and Mover
  bool inWorld = false;
  bool dirty = false;          // to be refreshed (or rebuilt, see childrenStale) at the next sync
  bool childrenStale = false;  // compounds: `compound` does not hold `children`: built anew
  bool aabbDirty = false;      // a child moved: the compound's bounds need refreshing
  // Where it is listed in the world's dirtyObjs_, aabbObjs_ and wokenStatics_
  // (-1: not listed), so that forgetting it costs no search.
  int dirtyAt = -1, aabbAt = -1, wokenAt = -1;
  // Kinematic compounds (see keepsLooseBounds): the box the broadphase was
  // last given, larger than the object's bounds, and the centre of the
  // bounds at the last sync that moved it (their motion stretches the box).
  btVector3 looseMin, looseMax, lastCentre;
  bool looseValid = false;   // the broadphase holds looseMin..looseMax (else the object's own bounds)
  bool centreValid = false;  // lastCentre is set
  // Compounds: their boxes placed in the world for one collision pass (the
  // pairs of a loaded stack with the road's triggers share them).
  std::vector<TriggerBox> boxes;
  uint64_t boxesPass = 0;
  bool boxesOk = false;          // `boxes` holds every child (all are boxes)
  bool boxesAndSpheres = false;  // compounds: every child is a box or a sphere (as of the last rebuild)
  // Bounds in the world for one collision pass (see passBounds): exact for
  // a body-less shape and a compound of one child, a little larger for others.
  btVector3 passMin, passMax;
  uint64_t boundsPass = 0;
  // What Bullet's narrow phase reads of a compound of one child (see
  // unchangedSincePass): its pose, its shape, the compound's change count
  // and the child's shape and place when it was last looked at, in
  // collision pass seenPass, and the first pass of the run of passes that
  // found them the same (looked at in every one of them).
  btTransform seenPose, seenChildPose;
  const btCollisionShape* seenShape = nullptr;
  const btCollisionShape* seenChild = nullptr;
  int seenRevision = 0;
  uint64_t seenPass = 0, sameSince = 0;
  // The probes' index (PhysicsWorld::Impl::layerObjs_): the layers this
  // object was listed under in the build numbered layerIndexBuild.
  uint32_t layerBits = 0;
  uint64_t layerIndexBuild = 0;

  // Compounds of one box: the last answers of their trigger pairs with
  // body-less boxes, each with both boxes as it was worked out from (a
  // customer waiting in a station's area asks the same every step). Made at
  // the first such pair: most objects never have one.
  struct BoxPairMemo {
    const ObjRec* other = nullptr;
    btVector3 mine[5], theirs[5];  // centre, axes, half extents
    bool compoundFirst = false, hit = false;
  };
  struct BoxPairMemos {
    std::array<BoxPairMemo, 4> entries{};
    uint8_t next = 0;  // the entry a new pair takes
  };
  std::unique_ptr<BoxPairMemos> boxMemo;

  bool isCompound() const { return kind == Kind::BodySolids || kind == Kind::BodyTriggers; }
  // A kinematic body's solids or any body's triggers: Bullet moves neither,
  // so their bounds change only in the sync, which hands the broadphase a
  // loose box and re-files the object only when its bounds leave that box.
  // A kinematic object merges no islands, and every contact and trigger test
  // uses the true shapes, so a larger box only lets pairs live longer.
  bool keepsLooseBounds() const { return isCompound() && co && co->isKinematicObject(); }
  // A body or a character mover: the side a report needs.
  bool isActor() const { return kind != Kind::Static; }
  ShapeRec* shapeAt(int index) const {
    if (!isCompound()) return single;
    return index >= 0 && index < static_cast<int>(children.size()) ? children[static_cast<size_t>(index)] : nullptr;
  }
};

struct ShapeRec {
  // Hot: read by every sync (what an unchanged shape's check reads comes first).
  Shape* shape = nullptr;
  const Node* node = nullptr;    // the shape's node (it lives as long as the shape)
  BodyRec* owner = nullptr;      // the body whose compound holds the shape
  ObjRec* obj = nullptr;         // where the shape lives (nullptr: nowhere yet)
  const Node* parent = nullptr;  // the node's parent when last synced
  uint64_t chainSig = 0;         // the ancestors above it (reparenting check)
  bool mover = false;
  bool fresh = true;
  bool trigger = false;
  bool viaParent = false;  // the pose went through inParent
  bool still = true;       // own objects: stepPos == prevPos and stepRot == prevRot
  // What the last full sync composed the pose from: while all of it is
  // unchanged, the pose, the geometry's scale and the Bullet side are too.
  Vec3 inPos;
  Quat inRot;
  Vec3 inScale = Vec3::one(), inCentre, inOwnerScale = Vec3::one();
  Vec3 worldScale;  // the scale the geometry was made for
  ShapeGeometry geom;
  Vec3 pos;  // world pose (own object) or pose in the owner body's frame
  Quat rot;
  // Own objects only: world pose at the last step and the one before.
  Vec3 stepPos;
  Quat stepRot;
  Vec3 prevPos;
  Quat prevRot;
  Pose inParent;                   // the parent's pose in the owner's frame (or the world), when composed
  int index = -1;                  // child index in obj's compound
  uint32_t id = 0;                 // per world, in registration order: pair keys and report order
  size_t slot = 0;                 // its index in shapes_ (and the slot arrays)
  int movedAt = -1;                // its index in movedSingles_ (-1: not listed)
  uint32_t pairCount = 0;          // the pairs in pairs_ it is a side of
  float minExtent = 0;             // smallest full extent of the geometry
  float reach = 0;                 // bounding radius of the geometry
  std::unique_ptr<ObjRec> single;  // own object when body-less or a mover
  std::unique_ptr<btConvexShape> bt;
  // Whether the shape's object holds a component that overrides
  // onTriggerStay, as of the object's structure stamp staysSeen (0: not yet
  // looked at): a stay report goes only to the sides that may hear it.
  uint64_t staysSeen = 0;
  bool hearsStays = true;
};

struct BodyRec {
  PhysicsBody* body = nullptr;
  PhysicsWorld::Impl* world = nullptr;
  size_t slot = 0;  // its index in bodies_
  std::unique_ptr<btRigidBody> rb;
  ObjRec solids, triggers;
  // What was last pushed to Bullet.
  bool applied = false;
  // The body's fields (mass to freezeRotationZ, side by side) byte for byte
  // as the last full applyBodyProps found them: while they are the same and
  // the world's gravity is too, there is nothing to push (see applyBodyProps).
  static constexpr size_t kPropsBytes = 3 * sizeof(float) + 8 * sizeof(bool);
  std::array<char, kPropsBytes> propsSeen{};
  bool propsSeenValid = false;
  bool kinematic = false;
  float mass = 0;
  Vec3 gravity;
  float drag = -1, angularDrag = -1;
  unsigned freeze = ~0u;
  // World pose of the node as last synced or written back.
  Vec3 pos, prevPos;
  Quat rot, prevRot;
  Vec3 scale = Vec3::one();
  bool poseValid = false, prevValid = false;
  float minExtent = 0, reach = 0;  // over all shapes of the body
  const Node* parent = nullptr;    // the node's parent at the last sync
  uint64_t scaleStamp = 0;         // the sync pass's change counter when `scale` last changed
  uint64_t poseSeen = 0;           // the change counter at the last sync (0: none yet)
  bool parentSeen = false;
  bool registered = false;  // addBody is done with it
  // The last kinematic velocity save that found the body standing still
  // (see saveKinematic): its pose, step and the velocities it left.
  btTransform stillPose;
  btVector3 stillLin, stillAng;
  btScalar stillDt = 0;
  bool stillSaved = false;
  // Counts what may have changed the Bullet body's poses or velocities from
  // outside the velocity save (a sync that moved it, its fields pushed, any
  // call on it, its solids entering or leaving Bullet's world): a body
  // outside the world whose count is still that of its last still save
  // needs no comparing (see saveKinematic). Bullet's own step touches only
  // bodies in its world.
  uint64_t writes = 0;
  uint64_t stillWrites = 0;
  void noteWrite() { ++writes; }
  // The last save that Bullet worked out: the rotations it went from and
  // to, its step and the angular velocity it found.
  btMatrix3x3 turnFrom, turnTo;
  btVector3 turnAng;
  btScalar turnDt = 0;
  bool turnSaved = false;
};

// Bullet's saveKinematicState, skipped when it would change nothing: the
// last save found the body standing still, and its pose, step and the
// velocities are still what that save left. Parked cars and waiting
// customers cost no velocity sums then; a body that moves without turning
// reuses the angular velocity of the last save between the same rotations.
void saveKinematic(BodyRec& b, btScalar dt);

// Bullet's world with a second way to step: while no dynamic body is awake
// there is nothing to integrate or solve, and a step only has to find the
// pairs (for the reports) and save the kinematic bodies' velocities. It
// falls back to the rest of Bullet's step when a kinematic body would wake a
// sleeping one, so both ways leave every body where Bullet's step would.
class StepWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  // One step of dt for a world whose dynamic bodies all sleep; `kinematic`
  // holds the kinematic bodies in the world.
  void stepAsleep(btScalar dt, const std::vector<BodyRec*>& kinematic);
  // Whether a manifold ties an awake kinematic body that pushes to a
  // sleeping dynamic one (Bullet's island pass then wakes it).
  bool kinematicWakesSleeper();
  // Bullet refreshes the bounds of every active object, looking at each
  // object for it; sleeping static shapes are most of them. When set, only
  // these may be active (kept in world order, so bounds update in Bullet's
  // order); objects whose bounds the sync keeps (ObjRec::keepsLooseBounds)
  // are not among them.
  void updateAabbs() override;
  const std::vector<btCollisionObject*>* mayBeActive = nullptr;
};

enum class ReportType : uint8_t { Enter, Stay, Exit, CollisionEnter };

struct PairState {
  uint64_t key = 0;  // (lower shape id << 32) | higher shape id
  ShapeRec* a = nullptr;
  ShapeRec* b = nullptr;
  Handle<Shape> ha, hb;
  bool trigger = false;
  bool delivered = false;  // the enter report went out
};

struct ReportEvent {
  ReportType type;
  uint64_t key;
  Handle<Shape> a, b;
  // Where the pair stood in pairs_ when the step queued it: the flush looks
  // there first (a callback that removes a shape shifts the pairs behind it).
  size_t at = SIZE_MAX;
};

struct PhysicsWorld::Impl {
  Impl(PhysicsWorld& owner, Engine& engine);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // --- registration, from the components' onEnable / onDisable ---
  void addShape(Shape& s);
  void removeShape(Shape& s);
  void addBody(PhysicsBody& b);
  void removeBody(PhysicsBody& b);
  void addWheel(PhysicsWheel& w);
  void removeWheel(PhysicsWheel& w);
  // Pushes a body's fields (mass, kinematic, gravity, drag, freezes) to Bullet.
  void applyBodyProps(BodyRec& b, bool force = false);

  // --- stepping ---
  void step(float dt);
  void setGravity(Vec3 g);
  // Brings Bullet up to date with shapes and bodies added or removed since
  // the last step (queries and movers call it).
  void prepareForQuery() {
    if (structureDirty_) sync(false);
  }

  // --- queries ---
  bool raycast(Vec3 origin, Vec3 dir, float maxDistance, uint32_t layerMask, const BodyRec* ignore, bool hitTriggers,
               RaycastHit* hit);
  // The shapes on the mask that a sphere overlaps, each once, in registration order.
  void overlapSphere(Vec3 centre, float radius, uint32_t layerMask, std::vector<Shape*>& out);
  bool checkSphere(Vec3 centre, float radius, uint32_t layerMask);
  // Fills probeFound_ with the shapes on the mask the sphere overlaps: in
  // registration order, each once; with firstOnly, only the first found.
  void probeSphere(Vec3 centre, float radius, uint32_t layerMask, bool firstOnly);
  // Asks Bullet's contact test which shapes of one object the sphere meets
  // (shape kinds the exact probe tests do not know); appends to probeFound_.
  void probeWithBullet(const btCollisionObject* co, const btVector3& centre, btScalar radius, uint32_t layerMask);
  struct SphereProbe;
  // Hands the probe every broadphase leaf whose bounds meet `bounds`.
  void searchBroadphase(SphereProbe& probe, const btDbvtVolume& bounds, bool firstOnly);
  void moveCharacter(CharacterMover& m, Vec3 delta);

  // Whether two objects may form a pair at all (also Bullet's broadphase filter).
  bool canPair(const ObjRec& a, const ObjRec& b) const;
  // A kinematic body on a node below the other body's node.
  static bool ridesOn(const BodyRec& inner, const BodyRec& outer);

  // --- internals ---
  void sync(bool stepping);
  void syncBody(BodyRec& b, bool stepping);
  void syncShape(ShapeRec& s, bool stepping);
  // Whether nothing the shape's pose, geometry and Bullet object follow from
  // changed since its last full sync.
  bool shapeUnchanged(ShapeRec& s);
  // The pose of a parent node in a body's frame (or the world), composed once
  // per parent and pass.
  const Pose& parentPose(const Node* parent, const BodyRec* bodyOwner);
  BodyRec* findOwner(const Node& n) const;
  // Fills memo_ for a parent node (nullptr: a root).
  void memoParent(const Node* parent);
  // The shape's pose in its owner's frame (before the owner's scale) or the world.
  void shapePose(const Shape& sh, const BodyRec* bodyOwner, Pose& out);
  ObjRec& ensureSingle(ShapeRec& s);
  void attach(ShapeRec& s, ObjRec& o);
  void detach(ShapeRec& s);
  void markDirty(ObjRec& o);
  void forgetObj(ObjRec* o);
  // Lists a static object woken for one step in wokenStatics_ (once).
  void noteWoken(ObjRec& o);
  // Lists an own-object shape that moved over the step in movedSingles_.
  void noteMoved(ShapeRec& s);
  void rebuild(ObjRec& o);
  void placeSingle(ShapeRec& s);
  // Sets an object's bounds in the broadphase from its pose (noting it for
  // the next collision pass).
  void setBounds(ObjRec& o);
  void addToWorld(ObjRec& o);
  void removeFromWorld(ObjRec& o);
  // Puts a body's solids object into the world or takes it out (see the definition).
  void placeSolids(BodyRec& b);
  void updateBodyMetrics(BodyRec& b);
  void sweepFastMovers();
  // Bounds that hold a shape swept from a to b (a search box of the broadphase).
  static btDbvtVolume sweepBounds(const ShapeRec& s, const btTransform& a, const btTransform& b);
  // Fills sweepFound_ with the broadphase leaves whose bounds meet `bounds`.
  void findSweepCandidates(const btDbvtVolume& bounds);
  // Sweeps s from a to b against the leaves of sweepFound_ that meet its bounds.
  void sweepOne(ShapeRec& s, const ObjRec& from, const btTransform& a, const btTransform& b,
                const btDbvtVolume& bounds);
  // Casts the sweeps against body-less shapes left for after the collision
  // pass, unless the pass already found their pair overlapping.
  void castPendingSweeps();
  void writeBackBodies();
  void applyWheels(float dt);
  void updateWheelSpin(float dt);
  void gatherPairs();
  void addPair(ShapeRec* a, ShapeRec* b, bool trigger);
  // Bullet's near callback: pairs of boxes with a trigger-only side by
  // overlapTriggerPair, everything else by Bullet.
  static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
  // Records the overlapping boxes of two objects, one of them trigger-only,
  // in triggerHits_; false (nothing recorded) when neither holds only
  // triggers or either holds another shape kind.
  bool overlapTriggerPair(const ObjRec& a, const ObjRec& b);
  // The placed boxes of an object (nullptr: it holds another kind of shape);
  // a compound's are kept for the collision pass, others go to scratch.
  const std::vector<TriggerBox>* boxesOf(const ObjRec& o, std::vector<TriggerBox>& scratch);
  // A compound of boxes and spheres against one body-less box, through the compound's
  // tree of child bounds: only children near the box are placed. False
  // (nothing recorded) when the pair is not of that kind.
  bool overlapCompoundBox(const ObjRec& compound, const ObjRec& single, bool compoundFirst);
  // The object's bounds in the world for the running collision pass (kept in
  // passMin/passMax): the broadphase holds a looser box for kinematic
  // objects, so most of their pairs are apart by these.
  void passBounds(const ObjRec& o, btVector3& lo, btVector3& hi);
  // Two compounds whose bounds are apart, and whose pair holds no child
  // algorithm from an earlier pass: Bullet would find nothing and change
  // nothing, so the pair is left untouched.
  bool compoundsApart(const btBroadphasePair& pair, const ObjRec& a, const ObjRec& b);
  btManifoldArray manifoldScratch_;  // scratch of compoundsApart
  // Whether a compound of one child has its pose, shape and child as they
  // were in the collision pass before this one (and was looked at in that
  // one). Compounds of more children are never taken as unchanged.
  bool unchangedSincePass(const ObjRec& o);
  // Two kinematic compounds (or trigger compounds) of which nothing changed
  // since the last pass: their pair was handed to Bullet in a pass that saw
  // them as they are now (or its algorithm would not exist yet), and Bullet
  // would leave the same contacts again, so it is not asked.
  bool restingPair(const btBroadphasePair& pair, const ObjRec& a, const ObjRec& b);
  void diffPairs();
  // `at`: the pair's place in pairs_ once the step's pairs are in place.
  void queue(ReportType t, const PairState& p, size_t at = SIZE_MAX);
  void flushEvents();
  void deliver(const ReportEvent& e);
  // Whether a stay report to s's object can reach a component (see ShapeRec::hearsStays).
  static bool hearsStays(ShapeRec& s);
  PairState* findPair(uint64_t key);
  float dragToDamping(float drag) const;

  struct PairFilter : btOverlapFilterCallback {
    const Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  };

  PhysicsWorld& owner;
  Engine& engine;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<StepWorld> world;
  std::vector<BodyRec*> kinematicScratch_;       // the kinematic bodies of a sleeping step
  std::vector<btCollisionObject*> mayBeActive_;  // objects a step may find active (see StepWorld)
  std::vector<ShapeRec*> movers_;                // character movers' shapes
  PairFilter filter;

  // Id order. A removed shape leaves an empty entry (its slots marked
  // invalid) until compactShapes closes the gaps, so that tearing down a
  // scene costs no shifting of the arrays per shape.
  std::vector<std::unique_ptr<ShapeRec>> shapes_;
  size_t removedShapes_ = 0;  // empty entries in shapes_
  // Closes the gaps in shapes_ and its slot arrays, keeping the order.
  void compactShapes();

  // What a step checks of a shape that stood still since its last full sync,
  // side by side in shapes_ order: most shapes of a level are road triggers
  // and boxes riding a stack, and checking them this way reads only the
  // slot, the node and the shape (a root shape without a body needs no more).
  struct SyncSlot {
    const Node* node = nullptr;
    const Shape* shape = nullptr;
    Vec3 pos;
    Quat rot;
    Vec3 scale;
    Vec3 centre;
    ShapeGeometry geom;
    const Vec3* boxSize = nullptr;  // a box's size field: compared instead of making its geometry
    Vec3 size;
    bool trigger = false;
    bool valid = false;  // the fields above describe the shape (else: full sync)
    // A shape below another node (nested) also follows its parent's pose
    // (up to its owning body, when it has one) and the body's scale.
    bool nested = false;
    bool viaParent = false;
    const Node* parent = nullptr;
    const BodyRec* owner = nullptr;
    uint64_t chainSig = 0;
    Vec3 ownerScale, worldScale;
    Pose parentPose;
  };
  std::vector<SyncSlot> syncSlots_;  // parallel to shapes_
  // The cheapest check of a slot, side by side in shapes_ order: nothing the
  // shape's pose follows from changed while no node from the shape's up to
  // (not including) its owning body's carries a change stamp newer than the
  // last time the slot was confirmed; the owner's own pose does not move the
  // shape in the compound, and a change of its scale is noted on the body
  // (BodyRec::scaleStamp). Only the shape's fields (not stamped) are
  // compared. A riding stack whose truck moves, and road triggers that stand
  // still, pass with a read of each node's stamp. One cache line each.
  struct alignas(64) StampSlot {
    const Node* node = nullptr;
    const Shape* shape = nullptr;
    const BodyRec* owner = nullptr;  // its node ends the walk (nullptr: the scene root)
    uint64_t seen = 0;               // the change counter when last confirmed
    // A box's trigger flag, centre and size as they lay in the box, a run of
    // kBoxBytes from the flag: compared in two loads. The bytes between the
    // flag and the centre are not compared.
    static constexpr size_t kBoxBytes = sizeof(uint32_t) + 2 * sizeof(Vec3);
    std::array<unsigned char, kBoxBytes> box{};
    // What the check has to look at (0: the slot is not in use).
    enum Mode : uint8_t {
      kValid = 1,  // follows SyncSlot::valid
      // Under a parent: the walk up starts there. While the node's stamp is
      // old, its parent is still the one it had when the slot was confirmed
      // (a reparenting stamps the node).
      kNested = 2,
      kOnOwner = 4,  // on the owning body's own node: its pose is the centre
      kBox = 8,      // a box laid out as kBoxBytes (else its fields are compared one by one)
      kOwned = 16,   // in a body's compound
      // A box at the scene root without a body (the road's triggers): its
      // node's stamp and its bytes are all there is to check.
      kRootBox = kValid | kBox,
    };
    uint8_t mode = 0;
    bool valid() const { return mode != 0; }
  };
  static_assert(sizeof(StampSlot) == 64);
  std::vector<StampSlot> stampSlots_;  // parallel to shapes_
  // The slots split by their check, each in slot order: root boxes
  // (StampSlot::kRootBox), checked on their own in a tight loop from a copy
  // of what their check reads, and all the others. Built anew at the end of
  // a sync that found them stale (a root box removed, the slots compacted,
  // a slot's mode turned to or from kRootBox, or a sync that walked every
  // slot; a new shape joins the others at once); while stale, or while owners are found anew, the sync walks
  // every slot. A root box that fails its check is visited like any slot,
  // and its copy refreshed from the slot after.
  struct RootBoxCheck {
    // StampSlot::box as the check's two 16-byte loads read it: the first 16
    // bytes of the run, then its last 16 (aligned, so that the compares read
    // them in place).
    alignas(16) std::array<unsigned char, 32> box{};
    const uint64_t* stamp = nullptr;        // its node's change stamp
    const unsigned char* fields = nullptr;  // the box's run of StampSlot::kBoxBytes
    uint64_t seen = 0;                      // StampSlot::seen
    uint32_t slot = 0;
  };
  static void noteRootBox(RootBoxCheck& b, const StampSlot& t, size_t slot);
  std::vector<RootBoxCheck> rootBoxes_;
  std::vector<uint32_t> otherSlots_;
  std::vector<uint32_t> rootBoxesChanged_;  // scratch of the sync: indices into rootBoxes_ that failed their check
  bool slotListsStale_ = true;
  // Whether no stamp on a valid slot's chain is newer than its last
  // confirmation and the unstamped inputs are as they were (false: compare
  // or sync).
  // (Defined beside the sync's loop, which it is inlined into.)
  [[gnu::always_inline]] inline bool stampsUnchanged(const StampSlot& t, const SyncSlot& r);
  // The newest change stamp from `from` up to the body's node (exclusive;
  // without a body: to the root), kept for the last chain asked in a sync
  // pass (the boxes of a stack share it).
  uint64_t chainStamp(const Node* from, const BodyRec* body) {
    const ChainStampMemo& m = chainMemo_;
    if (m.pass == syncPass_ && m.from == from && m.owner == body) return m.newest;
    return walkChainStamp(from, body);
  }
  // Walks the chain and keeps the answer in chainMemo_.
  uint64_t walkChainStamp(const Node* from, const BodyRec* body);
  // Refreshes the stamp slot from its sync slot, confirmed at `seen`.
  static void noteStampSlot(StampSlot& t, const SyncSlot& r, uint64_t seen);
  struct ChainStampMemo {
    uint64_t pass = 0;
    const Node* from = nullptr;
    const BodyRec* owner = nullptr;
    uint64_t newest = 0;
  } chainMemo_;
  uint64_t syncStamp_ = 0;  // the change counter at the start of the running sync pass
  // Whether a slot still describes its shape unchanged (a root shape
  // without a body; any other).
  static bool rootUnchanged(const SyncSlot& r);
  bool nestedUnchanged(const SyncSlot& r);
  // Refreshes the slot after a full sync of s.
  static void noteSyncSlot(SyncSlot& r, const ShapeRec& s);
  // Registration order; a removed body leaves an empty entry until the next
  // sync closes the gaps (every loop over bodies_ outside the sync skips them).
  std::vector<std::unique_ptr<BodyRec>> bodies_;
  size_t removedBodies_ = 0;  // empty entries in bodies_
  // Removed bodies, kept until the next sync has found every shape's owner
  // anew: shapes may still point at them until then.
  std::vector<std::unique_ptr<BodyRec>> goneBodies_;
  void compactBodies();
  std::vector<PhysicsWheel*> wheels_;
  std::unordered_map<const SceneObject*, BodyRec*> bodyByObject_;
  uint32_t nextId_ = 1;
  int moverCount_ = 0;  // registered character movers
  bool structureDirty_ = true;
  bool ownersDirty_ = true;
  bool geometryChanged_ = true;
  float minExtentAll_ = 0;  // smallest extent of any shape: tunnelling bound

  std::vector<ObjRec*> dirtyObjs_, aabbObjs_, wokenStatics_;
  std::vector<ShapeRec*> movedSingles_;
  std::vector<std::unique_ptr<btCollisionShape>> graveyard_;  // freed after the next rebuild

  // The last parent node seen in a sync pass: its ancestors' signature, the
  // nearest body at or above it, and its pose in a body's frame (or the
  // world). Siblings, such as the boxes of a stack, share it.
  struct ParentMemo {
    uint64_t pass = 0;
    const Node* parent = nullptr;
    uint64_t chainSig = 0;
    BodyRec* ownerAbove = nullptr;
    uint64_t posePass = 0;
    const Node* poseParent = nullptr;  // the parent `pose` was composed for (memoParent moves `parent` on)
    const BodyRec* poseOwner = nullptr;
    Pose pose;
  } memo_;
  uint64_t syncPass_ = 0;

  std::vector<PairState> pairs_, cur_, next_;
  std::vector<std::pair<ShapeRec*, ShapeRec*>> swept_;
  std::vector<std::pair<ShapeRec*, ShapeRec*>> triggerHits_;  // this step's overlapping trigger boxes
  std::vector<TriggerBox> boxesA_, boxesB_;                   // scratch of overlapTriggerPair
  uint64_t collisionPass_ = 0;                                // counts the steps' collision passes
  btNodeStack treeStack_;                                     // scratch of compound tree queries
  std::vector<int> treeHits_;                                 // children a tree query found
  std::vector<ReportEvent> events_;
  bool dispatching_ = false;
  std::vector<const ShapeRec*> probeFound_;  // result buffer of sphere probes
  // Per layer, the objects in the broadphase that hold a shape on it: a
  // probe asking for a few layers with few shapes tests only those objects
  // (the idle game's cars and customers probe for employees and customers
  // every frame, among hundreds of road and station shapes). Built anew at
  // the first probe after the world's objects, a compound's children or any
  // object's layer changed.
  std::array<std::vector<const ObjRec*>, 32> layerObjs_;
  bool layerIndexDirty_ = true;
  uint64_t layerIndexLayers_ = 0;  // SceneObject::layerChanges() when last built
  uint64_t layerIndexBuild_ = 0;   // counts the builds
  void buildLayerIndex();
  // The index is current (built anew when needed).
  void refreshLayerIndex();
  std::vector<int> probeChildren_;             // compound children near a probe
  btNodeStack probeStack_;                     // scratch of the probes' broadphase search
  std::vector<const btDbvtNode*> sweepFound_;  // scratch of the sweeps: the broadphase's candidates
  struct SweepJob {
    ShapeRec* shape;
    ObjRec* from;
    btTransform a, b;
    btDbvtVolume bounds;
  };
  std::vector<SweepJob> sweepJobs_;  // scratch of sweepFastMovers: one body's swept shapes
  btNodeStack sweepStack_;           // scratch of sweepOne's broadphase search
  // A sweep's cast against a body-less shape, which does not move in a step.
  struct PendingSweep {
    ShapeRec* mover;
    const ObjRec* from;
    ShapeRec* other;
    btCollisionObject* co;
    btTransform a, b;
  };
  std::vector<PendingSweep> pendingSweeps_;
};

}  // namespace haul
