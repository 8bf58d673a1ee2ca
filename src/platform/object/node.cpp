// World placement from the chain of local placements, and the pool of kept
// world poses.
#include "platform/object/node.h"

#include <algorithm>

#include "platform/object/scene_object.h"

namespace haul {

namespace {
// Slot 0 stays unused so that 0 can mean "no pose". Never freed: nodes of
// scenes torn down at exit may still return their slots.
struct PosePool {
  std::vector<uint32_t> free;
  size_t size = 1;
  size_t capacity = 0;
};
// Slots fit the node's 31-bit field (the pool never comes near).
constexpr uint32_t kSlotMask = 0x7fffffffu;
PosePool& posePool() {
  static PosePool* pool = new PosePool;
  return *pool;
}

// The inverse of translate * rotate * scale: 1/scale * rotation⁻¹ *
// translate⁻¹ (the conjugate's matrix is the transpose). A scale near 0
// maps its axis to 0, as dividing by it could not.
Mat4 inverseTrs(Vec3 t, Quat q, Vec3 s) {
  auto inv = [](float v) { return std::fabs(v) > 1e-12f ? 1.0f / v : 0.0f; };
  const Vec3 is{inv(s.x), inv(s.y), inv(s.z)};
  Mat4 r = Mat4::trs(Vec3::zero(), q.conjugate(), Vec3::one());
  for (int c = 0; c < 3; ++c) {
    r.m[c * 4 + 0] *= is.x;
    r.m[c * 4 + 1] *= is.y;
    r.m[c * 4 + 2] *= is.z;
  }
  const Vec3 back = r.transformDir(t);
  r.m[12] = -back.x;
  r.m[13] = -back.y;
  r.m[14] = -back.z;
  return r;
}
}  // namespace

Node::~Node() {
  if (tweenCount_) ++tweenedGone_;
  releasePose();
}

void Node::releasePose() {
  if (!poseSlot_) return;
  poseData_[poseSlot_].stamp = 0;
  posePool().free.push_back(poseSlot_);
  poseSlot_ = 0;
}

const Node::WorldPose& Node::refreshPose() const {
  if (!poseSlot_) {
    PosePool& pool = posePool();
    if (!pool.free.empty()) {
      poseSlot_ = pool.free.back() & kSlotMask;
      pool.free.pop_back();
    } else {
      if (pool.size >= pool.capacity) {
        // Grows by moving the poses: no reference to one is held across this.
        const size_t grown = std::max<size_t>(64, pool.capacity * 2);
        auto* data = new WorldPose[grown];
        if (poseData_) std::copy(poseData_, poseData_ + pool.size, data);
        delete[] poseData_;
        poseData_ = data;
        pool.capacity = grown;
      }
      poseSlot_ = static_cast<uint32_t>(pool.size++) & kSlotMask;
    }
  }
  // The parent's first: making it may move the pool.
  const WorldPose* up = parent_ ? &parent_->worldPose() : nullptr;
  WorldPose& w = poseData_[poseSlot_];
  const Mat4 local = Mat4::trs(pos_, rot_, scale_);
  if (up) {
    // trs makes a placement whatever its values: only the parent's matrix
    // needs the check the product would make.
    w.world = up->world.isAffine() ? up->world.timesPlacement(local) : up->world * local;
    w.rotation = up->rotation * rot_;
    w.scale = up->scale.mul(scale_);
  } else {
    w.world = local;
    w.rotation = rot_;
    w.scale = scale_;
  }
  w.hasInverse = false;
  w.stamp = lastStamp_;
  return w;
}

// Called with this node's pose current: nothing on its chain changed since
// it was made, so every parent's kept pose is current too and need not be
// checked again (nor can it move the pool). The inverse is the product of
// the local inverses down the chain, the same bits whenever it is worked out
// while the chain stays as it is.
const Node::WorldPose& Node::refreshInverse() const {
  const WorldPose* up = nullptr;
  if (parent_) {
    up = &poseData_[parent_->poseSlot_];
    if (!up->hasInverse) up = &parent_->refreshInverse();
  }
  WorldPose& w = poseData_[poseSlot_];
  const Mat4 localInverse = inverseTrs(pos_, rot_, scale_);
  w.inverse = up ? localInverse * up->inverse : localInverse;
  w.hasInverse = true;
  return w;
}

Vec3 Node::transformPoint(Vec3 local) const {
  return apply(worldPose().world, local);
}

Vec3 Node::inverseTransformPoint(Vec3 world) const {
  return apply(poseWithInverse().inverse, world);
}

void Node::setRotationUnderParent(Quat world) {
  rot_ = normalize(parent_->worldPose().rotation.conjugate() * world);
}

bool Node::setWorldPoseUnderParent(Vec3 world, Quat rot) {
  const WorldPose& p = parent_->poseWithInverse();
  Vec3 pos = apply(p.inverse, world);
  Quat r = normalize(p.rotation.conjugate() * rot);
  if (sameBits(pos, pos_) && sameBits(r, rot_)) return false;
  pos_ = pos;
  rot_ = r;
  return true;
}

Mat4 Node::worldMatrix() const {
  Mat4 local = Mat4::trs(pos_, rot_, scale_);
  return parent_ ? parent_->worldPose().world * local : local;
}

bool Node::isChildOf(const Node& ancestor) const {
  for (Node* p = parent_; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

void Node::detachFromParent() {
  if (!parent_) return;
  owner_->markStructureChanged();  // the old parent's chain loses a child
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  parent_ = nullptr;
  touch();
}

void Node::setParent(Node* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  if (newParent && (newParent == this || newParent->isChildOf(*this))) return;  // no cycles
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  detachFromParent();
  if (newParent) {
    parent_ = newParent;
    newParent->children_.push_back(this);
  }
  touch();
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
    auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
    scale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
  }
  owner_->onParentChanged();
}

}  // namespace haul
