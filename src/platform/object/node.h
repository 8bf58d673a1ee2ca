// A scene object's place in the hierarchy: parent, ordered children, and the
// local position / rotation / scale from which the world placement follows.
//
// World values are computed on demand by walking up the parents (hierarchies
// are shallow), so setting a local value never has to touch descendants.
// Every change of a local value or of the parent stamps the node (see
// changeStamp), which lets caches of world values skip unchanged chains.
// Nodes belong to their SceneObject; the hierarchy is kept consistent by the
// scene when objects are destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/math.h"

namespace haul {

class SceneObject;

class Node {
 public:
  explicit Node(SceneObject& owner) : owner_(&owner) {}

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
  Quat rotation() const;
  Vec3 lossyScale() const;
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
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  Mat4 worldMatrix() const;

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

 private:
  friend class Scene;
  friend class SceneObject;
  friend class TweenService;
  void detachFromParent();
  Vec3 positionUnderParent() const;
  void setPositionUnderParent(Vec3 world);
  void setRotationUnderParent(Quat world);
  void touch() { stamp_ = ++lastStamp_; }

  // One thread runs the engine; the counter is never shared across threads.
  static inline uint64_t lastStamp_ = 0;

  // Parent and placement first: what tweens and movers touch every frame
  // then shares a cache line (the node starts 16 bytes into its object, so
  // these 48 bytes fill the object's first line and none straddles two).
  Node* parent_ = nullptr;
  Vec3 pos_;
  Quat rot_;
  Vec3 scale_ = Vec3::one();
  SceneObject* owner_;
  uint64_t stamp_ = ++lastStamp_;
  std::vector<Node*> children_;
  // Live tweens that target this node's object (kept by the tween service),
  // so that killing the tweens of a node without any costs nothing.
  unsigned tweenCount_ = 0;
};

}  // namespace haul
