// Tween records, their pool and the per-frame advance.
#include "platform/tween/tween_service.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "platform/object/scene_object.h"
#include "platform/tween/quad_ease.h"
#include "platform/util/log.h"

namespace haul {

namespace {
// Live tweens from which the update asks for memory ahead, and how far.
constexpr size_t kPrefetchFrom = 2048;
constexpr size_t kNodeAhead = 12;
// Ended records looked over to let a new single-axis move join the run before them.
constexpr size_t kRunGap = 8;
// A fraction short of this is short of the end for every duration from
// kShortest on (the end lies a millionth and 1e-7 s below the duration,
// more than the fraction's float rounding); shorter tweens look at their
// end every frame.
constexpr float kNearEnd = 0.998f;
constexpr float kShortest = 1e-4f;

// The eased fraction short of the end: the common eases inline, the others
// through the table of curves (the same formulas).
inline float easedShortOfEnd(Ease ease, float t) {
  if (ease == Ease::OutQuad) return t * (2 - t);
  if (ease == Ease::Linear) return t;
  if (ease == Ease::InOutQuad) return quadEase(quadEaseRow(ease), t);
  return evaluateEase(ease, t);
}
inline float eased(Ease ease, float t) {
  return t >= 1 ? 1 : easedShortOfEnd(ease, t);
}
// The single-axis kinds come first: one comparison tells them, and the
// kind is the coordinate.
static_assert(static_cast<int>(TweenKind::MoveX) == 0 && static_cast<int>(TweenKind::MoveY) == 1 &&
              static_cast<int>(TweenKind::MoveZ) == 2);
// A record's kind, ease and snapping sit in its tag's low byte.
constexpr uint32_t kPlainMoveMask = 0xFFu;
constexpr uint32_t plainMove(TweenKind kind, Ease ease) {
  return static_cast<uint32_t>(ease) << 3 | static_cast<uint32_t>(kind);
}
static_assert(plainMove(TweenKind::MoveZ, Ease::Linear) == 2, "a linear move's low byte is its axis");
// By the tag's low byte: the quadratic ease's row for a single-axis move
// without snapping, 0 for every other.
constexpr auto kPlainQuadRow = [] {
  std::array<uint8_t, 256> rows{};
  for (Ease e : {Ease::OutQuad, Ease::InOutQuad})
    for (TweenKind k : {TweenKind::MoveX, TweenKind::MoveY, TweenKind::MoveZ})
      rows[plainMove(k, e)] = static_cast<uint8_t>(quadEaseRow(e));
  return rows;
}();
inline unsigned axisOf(TweenKind k) {
  return static_cast<unsigned>(k);
}
inline bool isAxis(TweenKind k) {
  return axisOf(k) < 3;
}
// A coordinate of a vector by axis, without a branch per axis.
inline float& coordinate(Vec3& v, unsigned axis) {
  static_assert(std::is_standard_layout_v<Vec3> && offsetof(Vec3, y) == sizeof(float) &&
                offsetof(Vec3, z) == 2 * sizeof(float));
  return *reinterpret_cast<float*>(reinterpret_cast<char*>(&v) + axis * sizeof(float));
}
}  // namespace

TweenRef& TweenRef::setEase(Ease e) {
  if (s_)
    if (auto* r = s_->resolve(index_, gen_)) r->setEase(e);
  return *this;
}
TweenRef& TweenRef::setSnapping(bool snap) {
  if (s_)
    if (auto* r = s_->resolve(index_, gen_)) r->setSnapping(snap);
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
    const auto n = static_cast<size_t>(tweens);
    records_.reserve(n);
    ids_.reserve(n + 1);
    actions_.reserve(n + 1);
    details_.reserve(n + 1);
    freeIds_.reserve(n);
  }
}

TweenService::Record* TweenService::resolve(uint32_t id, uint32_t gen) {
  if (id == 0 || id >= ids_.size() || gen == 0 || ids_[id].gen != gen) return nullptr;
  return &records_[ids_[id].at];
}

TweenRef TweenService::add(SceneObject& target, TweenKind kind, Vec3 from, Vec3 to, float duration, bool snapping) {
  static_assert(sizeof(Record) == 32, "the frame's walk is bound by memory: keep its records small");
  if (ids_.empty()) {  // id 0 means "ended"
    ids_.emplace_back();
    actions_.emplace_back();
    details_.emplace_back();
  }
  uint32_t id;
  if (!freeIds_.empty()) {
    id = freeIds_.back();
    freeIds_.pop_back();
  } else {
    // 16 million live tweens: far past any scene (and the memory they take).
    if (ids_.size() > kMaxId) throw std::length_error("too many live tweens");
    id = static_cast<uint32_t>(ids_.size());
    ids_.emplace_back();
    actions_.emplace_back();
    details_.emplace_back();
  }
  const uint32_t gen = nextGen_++;
  ids_[id] = {static_cast<uint32_t>(records_.size()), gen};
  Record& r = records_.emplace_back();
  r.node = &target.node();
  r.tag = Record::pack(id, kind, Ease::OutQuad, snapping);
  // Done once the summed frame times are within a hair of the duration
  // (frame times like 0.02 are not exact in float).
  const float invDuration = duration > 0 ? 1.0f / duration : 0.0f;
  r.invDuration = duration >= kShortest ? invDuration : std::numeric_limits<float>::infinity();
  const double doneAt = duration > 0 ? duration - (1e-7 + 1e-6 * duration) : 0.0;
  r.start = clock_;
  r.from = from.x;
  r.to = to.x;
  actions_[id].reset();
  details_[id] = {&target, from, to, 0.0f, 1, invDuration, doneAt};
  ++live_;
  ++target.node().tweenCount_;
  joinRun(doneAt);
  return TweenRef(this, id, gen);
}

// The record just made joins the last run, or starts one with the record
// before it, where it moves the same node and axis, started no earlier (the
// clock goes back only by a frame time below 0) and ends no earlier.
void TweenService::joinRun(double doneAt) {
  const size_t at = records_.size() - 1;
  const Record& r = records_[at];
  if (!isAxis(r.kind()) || at == 0) return;
  if (!runs_.empty()) {
    Run& run = runs_.back();
    if (run.node == r.node && run.kind == r.kind() && run.doneAt <= doneAt && at - run.last <= kRunGap &&
        records_[run.last].start <= r.start) {
      size_t j = run.last + 1;
      while (j < at && !records_[j].id()) ++j;
      if (j == at) {
        run.last = static_cast<uint32_t>(at);
        run.doneAt = doneAt;
        return;
      }
    }
    if (run.last + 1 == at) return;  // the record before is in that run
  }
  const Record& before = records_[at - 1];
  if (before.id() && before.node == r.node && before.kind() == r.kind() && before.start <= r.start &&
      details_[before.id()].doneAt <= doneAt)
    runs_.push_back({static_cast<uint32_t>(at - 1), static_cast<uint32_t>(at), r.node, r.kind(), doneAt,
                     static_cast<uint32_t>(at - 1)});
}

TweenRef TweenService::jump(SceneObject& target, Vec3 endWorld, float jumpPower, int numJumps, float duration,
                            bool snapping) {
  TweenRef ref = add(target, TweenKind::Jump, target.node().position(), endWorld, duration, snapping);
  Detail& d = details_[records_.back().id()];
  d.jumpPower = jumpPower;
  d.numJumps = static_cast<uint16_t>(numJumps < 1 ? 1 : numJumps > 1000 ? 1000 : numJumps);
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

Node& TweenService::endedNode() {
  static Node node{Node::Unowned{}};
  return node;
}

void TweenService::release(Record& r) {
  if (!r.id()) return;
  Detail& d = details_[r.id()];
  if (SceneObject* t = d.target.get()) --t->node().tweenCount_;
  d.target.reset();
  ids_[r.id()].gen = 0;
  actions_[r.id()].reset();
  freeIds_.push_back(r.id());
  r.tag = 0;
  // A linear x move (tag 0) of the ended-record node from 0 to 0 for ever:
  // the walk goes through it without a branch and writes nothing.
  r.node = &endedNode();
  r.from = r.to = 0;
  r.invDuration = 0;
  --live_;
  ++ended_;
}

// One world coordinate, the others as they are. A node whose value does not
// change keeps its stamp (drawing data and physics keep what they derived).
void TweenService::writeAxisUnderParent(Node& n, TweenKind kind, float v) {
  // Whole vectors, not one coordinate written into a copy: that store
  // followed by a wide load stalls a loop of many such moves.
  const Vec3 p = n.position();
  const Vec3 world = kind == TweenKind::MoveX   ? Vec3{v, p.y, p.z}
                     : kind == TweenKind::MoveY ? Vec3{p.x, v, p.z}
                                                : Vec3{p.x, p.y, v};
  const Vec3 before = n.pos_;
  n.setPositionUnderParent(world);
  if (n.pos_ != before) n.touch();
}

// A single-axis move's value for the eased fraction e; a root node's
// coordinate in place (the common case, kept inline in the frame's loop).
[[gnu::always_inline]] inline void TweenService::writeAxis(const Record& r, Node& n, float e) {
  float v = lerp(r.from, r.to, e);
  if (r.snapping()) v = std::round(v);
  if (n.parent_) [[unlikely]] {
    writeAxisUnderParent(n, r.kind(), v);
    return;
  }
  float& c = coordinate(n.pos_, axisOf(r.kind()));
  if (c == v) return;
  c = v;
  n.touch();
}

void TweenService::apply(const Record& r, Node& n, float t) {
  const float e = eased(r.ease(), t);
  if (isAxis(r.kind())) {
    writeAxis(r, n, e);
    return;
  }
  const Detail& d = details_[r.id()];
  auto snap = [&](Vec3 v) { return r.snapping() ? Vec3{std::round(v.x), std::round(v.y), std::round(v.z)} : v; };
  auto setWorld = [&](Vec3 p) {
    if (!n.parent_) {
      if (n.pos_ == p) return;
      n.pos_ = p;
    } else {
      const Vec3 before = n.pos_;
      n.setPositionUnderParent(p);
      if (n.pos_ == before) return;
    }
    n.touch();
  };
  switch (r.kind()) {
    case TweenKind::Jump: {
      Vec3 p = lerp(d.from, d.to, e);
      if (t < 1) {
        // Each jump is a parabola over its share of the time.
        float u = t * static_cast<float>(d.numJumps);
        u -= std::floor(u);
        p.y += d.jumpPower * 4.0f * u * (1.0f - u);
      }
      setWorld(snap(p));
      break;
    }
    case TweenKind::Move:
      setWorld(snap(lerp(d.from, d.to, e)));
      break;
    case TweenKind::LocalMove: {
      const Vec3 p = snap(lerp(d.from, d.to, e));
      if (n.pos_ != p) n.setLocalPosition(p);
      break;
    }
    case TweenKind::Scale: {
      const Vec3 s = lerp(d.from, d.to, e);
      if (n.scale_ != s) n.setLocalScale(s);
      break;
    }
    default:  // single-axis moves above
      break;
  }
}

void TweenService::dropDead(Record& r) {
  if (settings_.safeMode) {
    if (settings_.verbose && log_) log_->info("tween dropped: its target is gone");
  } else if (log_) {
    log_->warn("tween dropped: its target is gone");
  }
  release(r);
}

// Whether the next live record before `end` is a single-axis move of the
// same node and axis that does not end in this frame: its value, written
// after this one with nothing in between, is the one that stays. (Of two
// records with one node both target the same object: no object takes the
// place of a live one.)
[[gnu::always_inline]] inline bool TweenService::supersededByNext(const Record* recs, const Record& r, size_t i,
                                                                  size_t end, double clock) const {
  size_t j = i + 1;
  if (j == end) return false;
  // Mostly the next record is live and moves another node: one comparison
  // tells (an ended one moves the ended-record node, looked past).
  if (recs[j].node != r.node) {
    if (recs[j].tag) return false;
    while (j < end && !recs[j].tag) ++j;
    if (j == end || recs[j].node != r.node) return false;
  }
  const Record& q = recs[j];
  return q.kind() == r.kind() && !endsAt(q, clock - q.start);
}

// Whether a record's tween is complete after `elapsed`: a fraction short of
// kNearEnd tells it is not; from there on its exact end decides.
inline bool TweenService::endsAt(const Record& r, double elapsed) const {
  if (static_cast<float>(elapsed) * r.invDuration < kNearEnd) return false;
  return elapsed >= details_[r.id()].doneAt;
}

// One record of the frame's walk, inline in the walk's loops; what is rare
// (a target gone, a tween ending) out of line. Checking: targets may be gone,
// each record's is looked at. True when a completion has just made targets
// go (the rest of the walk checks).
template <bool kChecking>
[[gnu::always_inline]] inline bool TweenService::advance(Record*& recs, size_t i, size_t end, double clock, bool& check,
                                                         uint64_t goneAtStart, uint64_t& stamp) {
  // The walk keeps the change-stamp counter in `stamp` (a register): a move
  // raises it there, and it is handed to the node counter around each call
  // that may move nodes itself.
  const auto outOfLine = [&](auto&& call) __attribute__((always_inline)) {
    Node::lastStamp_ = stamp;
    call();
    stamp = Node::lastStamp_;
  };
  Record& r = recs[i];
  // Ended records go through as moves of the ended-record node that write
  // nothing (a branch on them would be mispredicted at each); while targets
  // are checked they are left out.
  if (kChecking && !r.tag) return false;
  const double elapsed = clock - r.start;
  float t = static_cast<float>(elapsed) * r.invDuration;
  if (kChecking || !(t < kNearEnd)) [[unlikely]] {
    bool handled = false;
    outOfLine([&] { handled = finishOrDrop(r, check, goneAtStart); });
    recs = records_.data();  // a completion may have made tweens (and moved the records)
    if (handled) return !kChecking && check;
    t = static_cast<float>(elapsed) * details_[r.id()].invDuration;  // the very shortest keep no fraction here
  }
  // The common single-axis moves (no snapping; out-quad, in-out-quad or
  // linear ease) are told by one look up of the tag's low byte: the
  // quadratic eases share one branch-free form, its coefficients by row.
  const auto move = [&](unsigned axis, float e) __attribute__((always_inline)) {
    if (supersededByNext(recs, r, i, end, clock)) return;
    const float v = lerp(r.from, r.to, e);
    Node& n = *r.node;
    if (n.parent_) [[unlikely]] {
      outOfLine([&] { writeAxisUnderParent(n, static_cast<TweenKind>(axis), v); });
      return;
    }
    float& c = coordinate(n.pos_, axis);
    if (c == v) return;
    c = v;
    n.stamp_ = ++stamp;  // touch(), with the counter held in a register
    if (n.coldWatched_) [[unlikely]]
      ++Node::watchedChanges_;
  };
  const uint32_t low = r.tag & kPlainMoveMask;
  if (const unsigned row = kPlainQuadRow[low]) [[likely]] {
    move(low & 7u, quadEase(row, t));
    return false;
  }
  if (low < 3) {  // linear (ease 0) plain moves, the kind is the axis
    move(low, t);
    return false;
  }
  if (isAxis(r.kind())) {
    if (!supersededByNext(recs, r, i, end, clock))
      outOfLine([&] { writeAxis(r, *r.node, easedShortOfEnd(r.ease(), t)); });
    return false;
  }
  outOfLine([&] { apply(r, *r.node, t); });
  return false;
}

inline void TweenService::advanceOne(size_t i, size_t end, bool& check, uint64_t goneAtStart) {
  Record* recs = records_.data();
  uint64_t stamp = Node::lastStamp_;
  if (check)
    advance<true>(recs, i, end, clock_, check, goneAtStart, stamp);
  else
    advance<false>(recs, i, end, clock_, check, goneAtStart, stamp);
  Node::lastStamp_ = stamp;
}

// A record that ends in this frame, or any while targets may be gone: false
// for a live one that goes on (records_ may grow and move in a completion
// action: nothing of it is held across one).
[[gnu::noinline]] bool TweenService::finishOrDrop(Record& r, bool& check, uint64_t goneAtStart) {
  if (check && !details_[r.id()].target.get()) {
    dropDead(r);
    return true;
  }
  if (clock_ - r.start < details_[r.id()].doneAt) return false;
  apply(r, *r.node, 1);
  TweenAction done = std::move(actions_[r.id()]);
  release(r);
  if (done) {
    done();  // may add, kill or complete tweens (records_ may grow) and destroy objects
    if (Node::tweenedNodesGone() != goneAtStart) check = true;
  }
  return true;
}

template <bool kChecking>
void TweenService::walk(size_t from, size_t to, size_t end, bool& check, uint64_t goneAtStart) {
  const size_t fetchedUpTo = end >= kPrefetchFrom ? std::min(to, end - kNodeAhead) : 0;
  const double clock = clock_;
  Record* recs = records_.data();
  uint64_t stamp = Node::lastStamp_;  // see advance
  size_t i = from;
  for (; i < fetchedUpTo; ++i) {
    __builtin_prefetch(recs[i + kNodeAhead].node);
    if (advance<kChecking>(recs, i, end, clock, check, goneAtStart, stamp)) {
      if constexpr (!kChecking) {
        Node::lastStamp_ = stamp;
        return walk<true>(i + 1, to, end, check, goneAtStart);
      }
    }
  }
  for (; i < to; ++i)
    if (advance<kChecking>(recs, i, end, clock, check, goneAtStart, stamp)) {
      if constexpr (!kChecking) {
        Node::lastStamp_ = stamp;
        return walk<true>(i + 1, to, end, check, goneAtStart);
      }
    }
  Node::lastStamp_ = stamp;
}

// A run's records this frame, the same as one by one: the ones that end,
// oldest first; then of the ones going on only the newest, whose value
// stays (the others' would each be overwritten by the next with nothing in
// between). Returns the last record it stands for.
size_t TweenService::advanceRun(size_t run, size_t end, bool& check, uint64_t goneAtStart) {
  const size_t last = std::min<size_t>(runs_[run].last, end - 1);
  size_t i = runs_[run].first;
  for (; i <= last; ++i) {
    if (check) {  // targets may be gone: each alone
      for (; i <= last; ++i) advanceOne(i, end, check, goneAtStart);
      return last;
    }
    Record& r = records_[i];
    if (!r.id()) continue;
    if (!endsAt(r, clock_ - r.start)) break;
    finishOrDrop(r, check, goneAtStart);  // may add runs: runs_ is indexed afresh
  }
  if (i > last) return last;
  runs_[run].first = static_cast<uint32_t>(i);  // the ended ones before it are out of it
  size_t newest = last;
  while (!records_[newest].id()) --newest;  // stops at i, which goes on
  advanceOne(newest, end, check, goneAtStart);
  return last;
}

void TweenService::update(float dt) {
  updating_ = true;
  // Tweens made from here on (in completion actions) start from the advanced
  // clock and are appended past n: they move first in the next frame.
  clock_ += dt;
  const size_t n = records_.size();
  const uint64_t goneAtStart = Node::tweenedNodesGone();
  // A tweened node was destroyed since every node was last known live:
  // resolve the handles this frame (and drop the tweens whose target is gone).
  bool check = goneAtStart != seenGone_;
  size_t i = 0;
  for (size_t run = 0; i < n; ++run) {
    // Runs made in completion actions start at n - 1 or later: past the walk.
    // The walk stops where the run began: its ended records are passed by.
    const size_t runAt = run < runs_.size() ? runs_[run].lead : n;
    if (runAt < i) continue;
    const size_t to = std::min(runAt, n);
    if (check)
      walk<true>(i, to, n, check, goneAtStart);
    else
      walk<false>(i, to, n, check, goneAtStart);
    i = to;
    if (i < n) i = advanceRun(run, n, check, goneAtStart) + 1;
  }
  updating_ = false;
  // Every record's node was live at the start (or checked); still so if no
  // tweened node went since.
  if (Node::tweenedNodesGone() == goneAtStart) seenGone_ = goneAtStart;
  compact();
}

void TweenService::compact() {
  if (ended_ == 0 || (live_ > 0 && ended_ * 8 < records_.size())) return;
  size_t w = 0;
  for (size_t i = 0; i < records_.size(); ++i) {
    if (!records_[i].id()) continue;
    if (w != i) {
      records_[w] = records_[i];
      ids_[records_[w].id()].at = static_cast<uint32_t>(w);
    }
    ++w;
  }
  records_.resize(w);
  ended_ = 0;
  rebuildRuns();
}

// All records are live after compaction: neighbours of one node and axis
// whose ends do not fall make the runs.
void TweenService::rebuildRuns() {
  runs_.clear();
  double doneBefore = 0;
  for (size_t w = 1; w < records_.size(); ++w) {
    const Record& r = records_[w];
    const Record& before = records_[w - 1];
    if (!isAxis(r.kind()) || before.node != r.node || before.kind() != r.kind() || before.start > r.start) continue;
    if (runs_.empty() || runs_.back().last != w - 1) doneBefore = details_[before.id()].doneAt;
    const double doneAt = details_[r.id()].doneAt;
    if (doneAt < doneBefore) continue;
    if (!runs_.empty() && runs_.back().last == w - 1)
      runs_.back() = {runs_.back().first, static_cast<uint32_t>(w), r.node, r.kind(), doneAt, runs_.back().first};
    else
      runs_.push_back({static_cast<uint32_t>(w - 1), static_cast<uint32_t>(w), r.node, r.kind(), doneAt,
                       static_cast<uint32_t>(w - 1)});
    doneBefore = doneAt;
  }
}

int TweenService::kill(const SceneObject& target) {
  // A node without tweens (most of them) answers at once; otherwise the walk
  // ends with the last of its tweens.
  unsigned left = target.node().tweenCount_;
  if (left == 0) return 0;
  const Handle<SceneObject> h = const_cast<SceneObject*>(&target);
  int count = 0;
  for (Record& r : records_) {
    if (r.id() && details_[r.id()].target == h) {
      release(r);
      ++count;
      if (--left == 0) break;
    }
  }
  if (!updating_) compact();
  return count;
}

int TweenService::complete(const SceneObject& target) {
  if (target.node().tweenCount_ == 0) return 0;
  const Handle<SceneObject> h = const_cast<SceneObject*>(&target);
  int count = 0;
  // Completions may start new tweens (with freed ids, too) and move records;
  // walk the tweens that exist now, each known by id and generation.
  std::vector<std::pair<uint32_t, uint32_t>> mine;
  for (const Record& r : records_)
    if (r.id() && details_[r.id()].target == h) mine.push_back({r.id(), ids_[r.id()].gen});
  for (auto [id, gen] : mine) {
    Record* r = resolve(id, gen);
    if (!r) continue;
    SceneObject* t = details_[id].target.get();
    if (t) apply(*r, t->node(), 1);
    TweenAction done = std::move(actions_[id]);
    release(*r);
    ++count;
    if (done && t) done();
  }
  if (!updating_) compact();
  return count;
}

int TweenService::killAll() {
  int count = 0;
  for (Record& r : records_)
    if (r.id()) {
      release(r);
      ++count;
    }
  if (!updating_) compact();
  return count;
}

int TweenService::countFor(const SceneObject& target) const {
  if (target.node().tweenCount_ == 0) return 0;
  const Handle<SceneObject> h = const_cast<SceneObject*>(&target);
  int c = 0;
  for (const Record& r : records_)
    if (r.id() && details_[r.id()].target == h) ++c;
  return c;
}

}  // namespace haul
