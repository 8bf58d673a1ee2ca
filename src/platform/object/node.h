// A scene object's place in the hierarchy: parent, ordered children, and the
// local position / rotation / scale from which the world placement follows.
//
// World values are computed on demand, so setting a local value never has to
// touch descendants. A node whose children ask for their world values (or
// that is asked to transform points) keeps its world pose: matrix, rotation
// and scale, valid while no node on its chain has a newer change stamp (see
// changeStamp). Its inverse matrix is worked out only when first needed (a
// child's world move, inverseTransformPoint) and kept with the pose: most
// readers (probes, emitters, drawing) want the world values alone. A child's
// world move then costs one product with its parent's kept inverse instead
// of a walk up the chain.
// Nodes belong to their SceneObject; the hierarchy is kept consistent by the
// scene when objects are destroyed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/math/math.h"

namespace haul {

class SceneObject;

// Four floats in one register: how loops that place many nodes hold a position or a rotation.
typedef float PoseLanes __attribute__((vector_size(16)));

// Whether a position's 12 bytes at `positionAt` and a rotation's 16 at `rotationAt` hold the bits
// of `position`'s first three lanes and of `rotation`. The position is read as 16 bytes: the
// caller's object must have four more bytes after it, whose lane is left out of the compare.
inline bool holdsPose(const char* positionAt, const char* rotationAt, PoseLanes position, PoseLanes rotation) {
#if defined(__SSE2__)
  const __m128i oldHead = _mm_loadu_si128(reinterpret_cast<const __m128i*>(positionAt));
  const __m128i oldRotation = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rotationAt));
  const int head = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(oldHead, std::bit_cast<__m128i>(position))));
  const int turn = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(oldRotation, std::bit_cast<__m128i>(rotation))));
  return ((head | 8) & turn) == 15;
#else
  PoseLanes oldHead, oldRotation;
  std::memcpy(&oldHead, positionAt, 12);
  std::memcpy(&oldRotation, rotationAt, 16);
  oldHead[3] = position[3];
  return std::memcmp(&oldHead, &position, 16) == 0 && std::memcmp(&oldRotation, &rotation, 16) == 0;
#endif
}

// Aligned to 32 bytes and laid out in 32-byte parts, none of which ever
// straddles a cache line: the first holds what a move and a look at the kept
// world pose touch (parent, stamp, position, the pose's slot), the second
// rotation and scale whole. Loops over thousands of moved nodes fetch one or
// two lines each, never a third for a field split across a line boundary.
class alignas(32) Node {
  // The kept world pose of a node (see worldPose()): what every reader wants
  // first, the inverse (worked out when first asked for) last.
  struct WorldPose {
    Mat4 world;  // local to world: the product worldMatrix() computes
    Quat rotation;
    Vec3 scale;               // lossy: the product of the local scales
    bool hasInverse = false;  // inverse belongs to this world matrix (cleared when it is remade)
    uint64_t stamp = 0;       // lastStamp_ when computed or last found current; 0: none
    Mat4 inverse;             // world to local (a zero scale maps to 0 on its axis)
  };

 public:
  explicit Node(SceneObject& owner) : owner_(&owner) {}
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  SceneObject& object() const { return *owner_; }

  Vec3 localPosition() const { return pos_; }
  Quat localRotation() const { return rot_; }
  Vec3 localScale() const { return scale_; }
  void setLocalPosition(Vec3 p) {
    pos_ = p;
    touch();
  }
  void setLocalRotation(Quat r) {
    rot_ = r;
    touch();
  }
  void setLocalScale(Vec3 s) {
    scale_ = s;
    touch();
  }
  Vec3 localEulerAngles() const { return rot_.eulerAngles(); }
  void setLocalEulerAngles(Vec3 e) {
    rot_ = Quat::euler(e);
    touch();
  }

  // Root nodes (most tweened and moved ones) take the inline path.
  Vec3 position() const { return parent_ ? positionUnderParent() : pos_; }
  Quat rotation() const { return parent_ ? parent_->worldPose().rotation * rot_ : rot_; }
  Vec3 lossyScale() const { return parent_ ? parent_->worldPose().scale.mul(scale_) : scale_; }
  void setPosition(Vec3 world) {
    if (parent_)
      setPositionUnderParent(world);
    else
      pos_ = world;
    touch();
  }
  void setRotation(Quat world) {
    if (parent_)
      setRotationUnderParent(world);
    else
      rot_ = world;
    touch();
  }
  void setPositionAndRotation(Vec3 world, Quat rot) {
    setPosition(world);
    setRotation(rot);
  }
  // The same values as setPosition then setRotation, with one change stamp and one look at the
  // parent: path followers place their objects this way every frame. A write that stores the
  // very bits the node holds (a follower standing still) leaves the stamp alone, so nothing
  // kept from the node's pose is worked out again.
  void setWorldPose(Vec3 world, Quat rot) {
    if (parent_) {
      if (setWorldPoseUnderParent(world, rot)) touch();
    } else if (!sameBits(pos_, world) || !sameBits(rot_, rot)) {
      pos_ = world;
      rot_ = rot;
      touch();
    }
  }
  // setWorldPose() for a node the caller knows has no parent, from the lanes of a position (x, y,
  // z; the fourth lane is not used) and of a rotation (x, y, z, w): the same bits stored under
  // the same stamp rule, with the old pose compared in two wide steps instead of value by value.
  void setRootWorldPose(PoseLanes position, PoseLanes rotation) {
    static_assert(sizeof(Quat) == sizeof(PoseLanes) && offsetof(Node, pos_) + 16 <= offsetof(Node, rot_));
    char* const positionAt = reinterpret_cast<char*>(&pos_);
    char* const rotationAt = reinterpret_cast<char*>(&rot_);
    if (holdsPose(positionAt, rotationAt, position, rotation)) return;
    std::memcpy(positionAt, &position, sizeof(Vec3));
    std::memcpy(rotationAt, &rotation, sizeof rotation);
    touch();
  }
  // setRootWorldPose() for a root node the caller knows has just moved (a follower gone on along
  // its road): stored and stamped without the compare. Were the bits the old ones after all, the
  // only cost would be that what is kept from the pose is worked out again.
  void setMovedRootWorldPose(PoseLanes position, PoseLanes rotation) {
    // x and y as one 8-byte store and z on its own, straight from the register.
    char* const positionAt = reinterpret_cast<char*>(&pos_);
    const float z = position[2];
    std::memcpy(positionAt, &position, 2 * sizeof(float));
    std::memcpy(positionAt + 2 * sizeof(float), &z, sizeof z);
    std::memcpy(reinterpret_cast<char*>(&rot_), &rotation, sizeof rotation);
    touch();
  }
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  Mat4 worldMatrix() const;
  // The same bits as worldMatrix(), from the kept world pose (worked out
  // again first if a node on the chain changed). The reference lasts until
  // the next pose of any node is made.
  const Mat4& keptWorldMatrix() const { return worldPose().world; }

  Vec3 forward() const { return rotation().rotate(Vec3::forward()); }
  Vec3 up() const { return rotation().rotate(Vec3::up()); }
  Vec3 right() const { return rotation().rotate(Vec3::right()); }
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const { return rotation().rotate(local); }
  Vec3 inverseTransformDirection(Vec3 world) const { return rotation().conjugate().rotate(world); }

  Node* parent() const { return parent_; }
  // Re-parents this node (nullptr: to the scene root). keepWorld keeps the
  // world placement, otherwise the local values stay as they are.
  void setParent(Node* newParent, bool keepWorld = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Node* child(int i) const { return children_[static_cast<size_t>(i)]; }
  const std::vector<Node*>& children() const { return children_; }
  bool isChildOf(const Node& ancestor) const;

  // Change stamps. All nodes draw from one counter that only grows; a node
  // takes the next number when it is made and whenever its local position,
  // rotation, scale or parent changes. A value derived from a node and its
  // parents at a moment when the counter read C is still current while no
  // node on the chain has a stamp above C. (Scene writes the placement of a
  // node it is still building directly; no cache can hold it yet.)
  uint64_t changeStamp() const { return stamp_; }
  static uint64_t lastChangeStamp() { return lastStamp_; }
  // Where the stamp is kept, for loops that fetch it a few items ahead.
  const uint64_t* changeStampAddress() const { return &stamp_; }
  // Whether a drawing item kept off the per-frame draw list depends on this
  // node (MeshDrawList's cold renderers): every pose change of a watched
  // node counts in watchedChanges(), so the list learns of it by comparing
  // one number instead of looking at the nodes. (A count, not a flag: each
  // engine's list compares with the count it last saw.)
  bool coldWatched() const { return coldWatched_; }
  void setColdWatched(bool watched) const { coldWatched_ = watched; }
  static uint64_t watchedChanges() { return watchedChanges_; }
  // Counts nodes destroyed while tweens still targeted them: a tween runner
  // that keeps its targets' node pointers checks them again when it rises.
  static uint64_t tweenedNodesGone() { return tweenedGone_; }

 private:
  friend class Scene;
  friend class SceneObject;
  friend class TweenService;
  // A root node that belongs to no object: the tween service points its
  // ended records at one, so that its frame's walk moves them (from 0 to 0,
  // writing nothing) instead of telling them apart.
  struct Unowned {};
  explicit Node(Unowned) : owner_(nullptr) {}
  // This node's world pose, recomputed (with its parents') only when a node
  // on its chain has changed since it was kept. The reference lasts until the
  // next pose of any node is made.
  const WorldPose& worldPose() const {
    if (poseSlot_) {
      WorldPose& w = poseData_[poseSlot_];
      if (w.stamp == lastStamp_) return w;  // nothing anywhere changed since
      if (chainUnchangedSince(w.stamp)) {
        w.stamp = lastStamp_;
        return w;
      }
    }
    return refreshPose();
  }
  bool chainUnchangedSince(uint64_t stamp) const {
    for (const Node* n = this; n; n = n->parent_)
      if (n->stamp_ > stamp) return false;
    return true;
  }
  const WorldPose& refreshPose() const;
  // The world pose with its inverse worked out (and kept until the pose is remade).
  const WorldPose& poseWithInverse() const {
    const WorldPose& w = worldPose();
    return w.hasInverse ? w : refreshInverse();
  }
  const WorldPose& refreshInverse() const;
  void releasePose();
  static Vec3 apply(const Mat4& m, Vec3 p) {
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
  }

  void detachFromParent();
  Vec3 positionUnderParent() const { return apply(parent_->worldPose().world, pos_); }
  void setPositionUnderParent(Vec3 world) { pos_ = apply(parent_->poseWithInverse().inverse, world); }
  void setRotationUnderParent(Quat world);
  // Stores the pose converted into the parent's space; true when that changed what was stored.
  bool setWorldPoseUnderParent(Vec3 world, Quat rot);
  // Bit for bit (so -0 differs from 0 and a NaN equals its own bits), two
  // lanes per compare: a moving node leaves after the first, a still one
  // after four compares, not seven.
  static bool sameBits(Vec3 a, Vec3 b) { return firstTwo(&a.x) == firstTwo(&b.x) && lane(a.z) == lane(b.z); }
  static bool sameBits(Quat a, Quat b) { return firstTwo(&a.x) == firstTwo(&b.x) && firstTwo(&a.z) == firstTwo(&b.z); }
  static uint64_t firstTwo(const float* lanes) {
    uint64_t bits;
    std::memcpy(&bits, lanes, sizeof bits);
    return bits;
  }
  static uint32_t lane(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
  }
  void touch() {
    stamp_ = ++lastStamp_;
    if (coldWatched_) [[unlikely]]
      ++watchedChanges_;
  }

  // One thread runs the engine; the counters are never shared across threads.
  static inline uint64_t lastStamp_ = 0;
  static inline uint64_t tweenedGone_ = 0;
  static inline uint64_t watchedChanges_ = 0;
  // Kept world poses by slot (slot 0 unused); the pool lives as long as the
  // process, so nodes destroyed late still find it.
  static inline WorldPose* poseData_ = nullptr;

  // First 32 bytes: what tweens and movers touch every frame (a move reads
  // the parent, writes the position and raises the stamp) and what a look at
  // the kept world pose reads (parent chain, stamps, the pose's slot).
  Node* parent_ = nullptr;
  uint64_t stamp_ = ++lastStamp_;
  Vec3 pos_;
  // The kept world pose's place in the pool (0: none yet), and the watch bit
  // that touch() reads from the line it writes anyway.
  mutable uint32_t poseSlot_ : 31 = 0;
  mutable uint32_t coldWatched_ : 1 = 0;
  // Second 32 bytes: the rest of the local placement, whole.
  Quat rot_;
  Vec3 scale_ = Vec3::one();
  // Live tweens that target this node's object (kept by the tween service),
  // so that killing the tweens of a node without any costs nothing.
  unsigned tweenCount_ = 0;
  // Last 32 bytes: what only structure changes read.
  SceneObject* owner_;
  std::vector<Node*> children_;
};

static_assert(sizeof(Node) == 96, "three 32-byte parts (see the field order)");

}  // namespace haul
