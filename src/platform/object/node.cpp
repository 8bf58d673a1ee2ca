// World placement from the chain of local placements.
#include "platform/object/node.h"

#include <algorithm>

#include "platform/object/scene_object.h"

namespace haul {

Vec3 Node::positionUnderParent() const {
  return parent_->transformPoint(pos_);
}

Quat Node::rotation() const {
  if (!parent_) return rot_;
  return parent_->rotation() * rot_;
}

Vec3 Node::lossyScale() const {
  if (!parent_) return scale_;
  return parent_->lossyScale().mul(scale_);
}

Vec3 Node::transformPoint(Vec3 local) const {
  Vec3 p = pos_ + rot_.rotate(local.mul(scale_));
  return parent_ ? parent_->transformPoint(p) : p;
}

Vec3 Node::inverseTransformPoint(Vec3 world) const {
  Vec3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
  Vec3 q = rot_.conjugate().rotate(p - pos_);
  auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
  return {safeDiv(q.x, scale_.x), safeDiv(q.y, scale_.y), safeDiv(q.z, scale_.z)};
}

void Node::setPositionUnderParent(Vec3 world) {
  pos_ = parent_->inverseTransformPoint(world);
}

void Node::setRotationUnderParent(Quat world) {
  rot_ = normalize(parent_->rotation().conjugate() * world);
}

Mat4 Node::worldMatrix() const {
  Mat4 local = Mat4::trs(pos_, rot_, scale_);
  return parent_ ? parent_->worldMatrix() * local : local;
}

bool Node::isChildOf(const Node& ancestor) const {
  for (Node* p = parent_; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

void Node::detachFromParent() {
  if (!parent_) return;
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
