// Tween records, their pool and the per-frame advance.
#include "platform/tween/tween_service.h"

#include <cmath>

#include "platform/object/scene_object.h"
#include "platform/util/log.h"

namespace haul {

namespace {
// Live tweens from which the update asks for memory ahead.
constexpr size_t kPrefetchFrom = 2048;

// The eased fraction: the common eases inline, the others through the table
// of curves (the same formulas).
inline float eased(Ease ease, float t) {
  if (t >= 1) return 1;
  if (ease == Ease::OutQuad) return t * (2 - t);
  if (ease == Ease::Linear) return t;
  if (ease == Ease::InOutQuad) return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
  return evaluateEase(ease, t);
}
}  // namespace

TweenRef& TweenRef::setEase(Ease e) {
  if (s_)
    if (auto* r = s_->resolve(index_, gen_)) r->ease = e;
  return *this;
}
TweenRef& TweenRef::setSnapping(bool snap) {
  if (s_)
    if (auto* r = s_->resolve(index_, gen_)) r->snapping = snap;
  return *this;
}
TweenRef& TweenRef::onComplete(TweenAction action) {
  if (s_)
    if (s_->resolve(index_, gen_)) s_->actions_[index_] = std::move(action);
  return *this;
}
bool TweenRef::isActive() const {
  return s_ && s_->resolve(index_, gen_);
}

void TweenService::setCapacity(int tweens, int /*sequences*/) {
  if (tweens > 0) {
    records_.reserve(static_cast<size_t>(tweens));
    actions_.reserve(static_cast<size_t>(tweens));
    order_.reserve(static_cast<size_t>(tweens));
    free_.reserve(static_cast<size_t>(tweens));
  }
}

TweenService::Record* TweenService::resolve(uint32_t index, uint32_t gen) {
  if (index >= records_.size()) return nullptr;
  Record& r = records_[index];
  return r.gen == gen && gen != 0 ? &r : nullptr;
}

TweenRef TweenService::add(SceneObject& target, TweenKind kind, Vec3 from, Vec3 to, float duration, bool snapping) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(records_.size());
    records_.emplace_back();
    actions_.emplace_back();
  }
  Record& r = records_[index];
  r.target = &target;
  r.gen = nextGen_++;
  r.kind = kind;
  r.ease = Ease::OutQuad;
  r.snapping = snapping;
  r.startsNextFrame = updating_;
  r.numJumps = 1;
  // Done once the summed frame times are within a hair of the duration
  // (frame times like 0.02 are not exact in float).
  r.invDuration = duration > 0 ? 1.0f / duration : 0.0f;
  r.doneAt = duration > 0 ? duration - (1e-7 + 1e-6 * duration) : 0.0;
  r.elapsed = 0;
  r.jumpPower = 0;
  r.from = from;
  r.to = to;
  actions_[index].reset();
  order_.push_back(index);
  ++live_;
  ++target.node().tweenCount_;
  return TweenRef(this, index, r.gen);
}

TweenRef TweenService::jump(SceneObject& target, Vec3 endWorld, float jumpPower, int numJumps, float duration,
                            bool snapping) {
  TweenRef ref = add(target, TweenKind::Jump, target.node().position(), endWorld, duration, snapping);
  Record& r = records_[order_.back()];
  r.jumpPower = jumpPower;
  r.numJumps = static_cast<uint16_t>(numJumps < 1 ? 1 : numJumps > 1000 ? 1000 : numJumps);
  return ref;
}

TweenRef TweenService::move(SceneObject& target, Vec3 endWorld, float duration, bool snapping) {
  return add(target, TweenKind::Move, target.node().position(), endWorld, duration, snapping);
}

TweenRef TweenService::moveAxis(SceneObject& target, int axis, float endValue, float duration, bool snapping) {
  Vec3 p = target.node().position();
  TweenKind k = axis == 0 ? TweenKind::MoveX : axis == 1 ? TweenKind::MoveY : TweenKind::MoveZ;
  float from = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
  return add(target, k, {from, 0, 0}, {endValue, 0, 0}, duration, snapping);
}

TweenRef TweenService::localMove(SceneObject& target, Vec3 endLocal, float duration, bool snapping) {
  return add(target, TweenKind::LocalMove, target.node().localPosition(), endLocal, duration, snapping);
}

TweenRef TweenService::scale(SceneObject& target, Vec3 endScale, float duration) {
  return add(target, TweenKind::Scale, target.node().localScale(), endScale, duration, false);
}

void TweenService::release(uint32_t index) {
  Record& r = records_[index];
  if (!r.gen) return;
  r.gen = 0;
  if (SceneObject* t = r.target.get()) --t->node().tweenCount_;
  r.target.reset();
  actions_[index].reset();
  pendingFree_.push_back(index);
  --live_;
  ++deadInOrder_;
}

void TweenService::apply(Record& r, SceneObject& target, float t) {
  const float e = eased(r.ease, t);
  auto snap = [&](Vec3 v) { return r.snapping ? Vec3{std::round(v.x), std::round(v.y), std::round(v.z)} : v; };
  Node& n = target.node();
  switch (r.kind) {
    case TweenKind::Jump: {
      Vec3 p = lerp(r.from, r.to, e);
      if (t < 1) {
        // Each jump is a parabola over its share of the time.
        float u = t * static_cast<float>(r.numJumps);
        u -= std::floor(u);
        p.y += r.jumpPower * 4.0f * u * (1.0f - u);
      }
      n.setPosition(snap(p));
      break;
    }
    case TweenKind::Move:
      n.setPosition(snap(lerp(r.from, r.to, e)));
      break;
    case TweenKind::MoveX:
    case TweenKind::MoveY:
    case TweenKind::MoveZ: {
      float v = lerp(r.from.x, r.to.x, e);
      if (r.snapping) v = std::round(v);
      // Whole vectors, not one coordinate written into a copy: that store
      // followed by a wide load stalled the train's 1,200 tweens a frame.
      const Vec3 p = n.position();
      if (r.kind == TweenKind::MoveX)
        n.setPosition({v, p.y, p.z});
      else if (r.kind == TweenKind::MoveY)
        n.setPosition({p.x, v, p.z});
      else
        n.setPosition({p.x, p.y, v});
      break;
    }
    case TweenKind::LocalMove:
      n.setLocalPosition(snap(lerp(r.from, r.to, e)));
      break;
    case TweenKind::Scale:
      n.setLocalScale(lerp(r.from, r.to, e));
      break;
  }
}

void TweenService::dropDead(Record& r, uint32_t index) {
  if (settings_.safeMode) {
    if (settings_.verbose && log_) log_->info("tween dropped: its target is gone");
  } else if (log_) {
    log_->warn("tween dropped: its target is gone");
  }
  (void)r;
  release(index);
}

void TweenService::update(float dt) {
  updating_ = true;
  const size_t n = order_.size();
  // Only many tweens outgrow the nearer caches; fewer do without the extra work.
  const bool prefetch = n >= kPrefetchFrom;
  for (size_t i = 0; i < n; ++i) {
    // Records and targets are scattered once tweens have come and gone: ask
    // for the memory of the ones ahead while this one computes, in stages
    // that each find the previous one's memory in: the record, then its
    // target's handle entry, then the target's node.
    if (prefetch && i + 24 < n) {
      const char* ahead = reinterpret_cast<const char*>(&records_[order_[i + 24]]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + sizeof(Record) - 1);
      records_[order_[i + 16]].target.prefetch();
      if (const SceneObject* o = records_[order_[i + 8]].target.get()) __builtin_prefetch(&o->node());
    }
    uint32_t index = order_[i];
    Record& r = records_[index];
    if (!r.gen) continue;
    if (r.startsNextFrame) {
      r.startsNextFrame = false;
      continue;
    }
    SceneObject* target = r.target.get();
    if (!target) {
      dropDead(r, index);
      continue;
    }
    r.elapsed += dt;
    float t = r.elapsed < r.doneAt ? static_cast<float>(r.elapsed) * r.invDuration : 1.0f;
    if (t < 1) {
      // Single-axis moves of a root node, the most common by far, in place:
      // what apply() writes, the one coordinate (the others stay as they are).
      Node& node = target->node();
      if (!node.parent_ && (r.kind == TweenKind::MoveX || r.kind == TweenKind::MoveY || r.kind == TweenKind::MoveZ)) {
        float v = lerp(r.from.x, r.to.x, eased(r.ease, t));
        if (r.snapping) v = std::round(v);
        (r.kind == TweenKind::MoveX ? node.pos_.x : r.kind == TweenKind::MoveY ? node.pos_.y : node.pos_.z) = v;
        node.touch();  // drawing data keeps world matrices until a node changes
        continue;
      }
      apply(r, *target, t);
      continue;
    }
    apply(r, *target, 1);
    TweenAction done = std::move(actions_[index]);
    release(index);
    if (done) done();  // may add or kill tweens; records_ may grow
  }
  updating_ = false;
  for (size_t i = n; i < order_.size(); ++i)
    if (records_[order_[i]].gen) records_[order_[i]].startsNextFrame = false;
  compactOrder();
}

void TweenService::compactOrder() {
  if (deadInOrder_ == 0 || (live_ > 0 && deadInOrder_ * 8 < order_.size())) return;
  size_t w = 0;
  for (size_t i = 0; i < order_.size(); ++i)
    if (records_[order_[i]].gen) order_[w++] = order_[i];
  order_.resize(w);
  deadInOrder_ = 0;
  free_.insert(free_.end(), pendingFree_.begin(), pendingFree_.end());
  pendingFree_.clear();
}

int TweenService::kill(const SceneObject& target) {
  // A node without tweens (most of them) answers at once; otherwise the walk
  // ends with the last of its tweens.
  unsigned left = target.node().tweenCount_;
  if (left == 0) return 0;
  int count = 0;
  for (uint32_t index : order_) {
    Record& r = records_[index];
    if (r.gen && r.target.get() == &target) {
      release(index);
      ++count;
      if (--left == 0) break;
    }
  }
  if (!updating_) compactOrder();
  return count;
}

int TweenService::complete(const SceneObject& target) {
  if (target.node().tweenCount_ == 0) return 0;
  int count = 0;
  // Completions may start new tweens (in freed slots, too); walk the tweens
  // that exist now, each known by slot and generation.
  std::vector<std::pair<uint32_t, uint32_t>> mine;
  for (uint32_t index : order_)
    if (records_[index].gen && records_[index].target.get() == &target) mine.push_back({index, records_[index].gen});
  for (auto [index, gen] : mine) {
    Record& r = records_[index];
    if (r.gen != gen) continue;
    SceneObject* t = r.target.get();
    if (t) apply(r, *t, 1);
    TweenAction done = std::move(actions_[index]);
    release(index);
    ++count;
    if (done && t) done();
  }
  if (!updating_) compactOrder();
  return count;
}

int TweenService::killAll() {
  int count = 0;
  for (uint32_t index : order_)
    if (records_[index].gen) {
      release(index);
      ++count;
    }
  if (!updating_) compactOrder();
  return count;
}

int TweenService::countFor(const SceneObject& target) const {
  if (target.node().tweenCount_ == 0) return 0;
  int c = 0;
  for (uint32_t index : order_)
    if (records_[index].gen && records_[index].target.get() == &target) ++c;
  return c;
}

}  // namespace haul
