// Routine frames, their pool and the scheduler that resumes them.
#include "platform/routine/routine.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/object/component.h"

namespace haul {
namespace {

// A wait of s seconds is over once the clock is within this of its end: the
// clock sums float frame times (1/60 or 0.02 are not exact), and a wait must
// not slip a frame because of it.
double waitTolerance(double seconds) {
  return 1e-7 + 1e-6 * seconds;
}

}  // namespace

RoutineFramePool::~RoutineFramePool() {
  for (void*& head : free)
    while (void* p = head) {
      head = *static_cast<void**>(p);
      ::operator delete(p);
    }
}

void Routine::promise_type::unhandled_exception() {
  std::fprintf(stderr, "haul: a timed routine threw an exception\n");
  std::terminate();
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

void WaitSeconds::await_suspend(Routine::Handle_t h) const {
  h.promise().scheduler->waitSeconds(h, seconds);
}
void NextFrame::await_suspend(Routine::Handle_t h) const {
  h.promise().scheduler->waitNextFrame(h);
}
void EndOfFrame::await_suspend(Routine::Handle_t h) const {
  h.promise().scheduler->waitEndOfFrame(h);
}

RoutineScheduler::~RoutineScheduler() {
  while (!timers_.empty()) {
    timers_.top().h.destroy();
    timers_.pop();
  }
  for (Lane& lane : lanes_)
    for (uint32_t i = 0; i < lane.count; ++i) lane.at(i).h.destroy();
  for (auto h : nextFrame_) h.destroy();
  for (auto h : nextFrameDue_) h.destroy();
  for (auto h : endOfFrame_) h.destroy();
}

void RoutineScheduler::start(Component& owner, Routine routine) {
  auto h = routine.release();
  if (!h) return;
  h.promise().scheduler = this;
  h.promise().owner = &owner;
  // The owner is at hand: its handle need not be looked up for this resume.
  if (owner.isPendingDestroy()) {
    h.destroy();
    return;
  }
  h.resume();
  if (h.done()) h.destroy();
}

void RoutineScheduler::resume(Routine::Handle_t h) {
  Component* owner = h.promise().owner.get();
  if (!owner || owner->isPendingDestroy()) {
    h.destroy();
    return;
  }
  h.resume();
  if (h.done()) h.destroy();
}

size_t RoutineScheduler::pendingCount() const {
  size_t n = timers_.size() + nextFrame_.size() + nextFrameDue_.size() + endOfFrame_.size();
  for (const Lane& lane : lanes_) n += lane.count;
  return n;
}

// Twice the room, the waits moved to the start.
void RoutineScheduler::Lane::grow() {
  const uint32_t grown = capacity ? 2 * capacity : 16;
  std::vector<Timer> bigger(grown);
  for (uint32_t i = 0; i < count; ++i) bigger[i] = at(i);
  ring.swap(bigger);
  head = 0;
  capacity = grown;
}

// A wait joins the lane of its length, or claims a free one: lanes are
// probed from a slot picked by the length's bits up to the first free one.
// Any lane works as long as each stays in wake order; lengths that share a
// slot only cost a longer probe.
bool RoutineScheduler::pushToLane(const Timer& t, uint32_t lengthBits) {
  // The exponent and the top of the mantissa tell the lengths apart that
  // games use (1, 1.2, 1.6, 1.8, 0.5, 2, 3 ...), spread by a golden-ratio
  // multiply; the slot is its top three bits.
  const uint32_t first = ((lengthBits >> 13) * 0x9E3779B1u) >> 29;
  static_assert(kLanes == 8, "the slot is the hash's top three bits");
  for (uint32_t probe = 0; probe < kLanes; ++probe) {
    const uint32_t i = (first + probe) & (kLanes - 1);
    Lane& lane = lanes_[i];
    if (lane.empty()) {
      lane.lengthBits = lengthBits;
      lane.push(t);
      laneMask_ |= 1u << i;
      return true;
    }
    if (lane.lengthBits == lengthBits) {
      if (lane.back().due > t.due) return false;
      lane.push(t);
      return true;
    }
  }
  return false;
}

void RoutineScheduler::waitSeconds(Routine::Handle_t h, float seconds) {
  double s = seconds > 0 ? static_cast<double>(seconds) : 0.0;
  const Timer t{now_ + s - waitTolerance(s), seq_++, h};
  uint32_t lengthBits;
  const float length = static_cast<float>(s);
  std::memcpy(&lengthBits, &length, sizeof lengthBits);
  if (!pushToLane(t, lengthBits)) timers_.push(t);
}
void RoutineScheduler::waitNextFrame(Routine::Handle_t h) {
  nextFrame_.push_back(h);
}
void RoutineScheduler::waitEndOfFrame(Routine::Handle_t h) {
  endOfFrame_.push_back(h);
}

void RoutineScheduler::beginFrame() {
  if (nextFrameDue_.empty())
    nextFrameDue_.swap(nextFrame_);
  else
    nextFrameDue_.insert(nextFrameDue_.end(), nextFrame_.begin(), nextFrame_.end());
  nextFrame_.clear();
}

void RoutineScheduler::runTimedAndNextFrame() {
  // The pass resumes the waits that are over when it begins, in wake order
  // (ties in the order made). They are taken out first: a wait made inside
  // the pass, even of zero seconds, resumes in a later frame, and one whose
  // owner goes meanwhile is dropped by resume().
  dueNow_.clear();
  int sources = 0;
  for (uint32_t mask = laneMask_; mask; mask &= mask - 1) {
    const auto i = static_cast<uint32_t>(std::countr_zero(mask));
    Lane& lane = lanes_[i];
    if (lane.front().due > now_) continue;
    ++sources;
    do {
      dueNow_.push_back(lane.front());
      lane.popFront();
    } while (!lane.empty() && lane.front().due <= now_);
    if (lane.empty()) laneMask_ &= ~(1u << i);
  }
  if (!timers_.empty() && timers_.top().due <= now_) {
    ++sources;
    do {
      dueNow_.push_back(timers_.top());
      timers_.pop();
    } while (!timers_.empty() && timers_.top().due <= now_);
  }
  // Each source gave its waits in order; several are merged.
  if (sources > 1) std::sort(dueNow_.begin(), dueNow_.end(), [](const Timer& a, const Timer& b) { return b > a; });
  for (const Timer& t : dueNow_) resume(t.h);
  dueNow_.clear();
  nextFrameRun_.swap(nextFrameDue_);
  for (auto h : nextFrameRun_) resume(h);
  nextFrameRun_.clear();
}

void RoutineScheduler::runEndOfFrame() {
  endOfFrameRun_.swap(endOfFrame_);
  for (auto h : endOfFrameRun_) resume(h);
  endOfFrameRun_.clear();
}

void RoutineScheduler::sweepDead() {
  auto dead = [](Routine::Handle_t h) {
    Component* o = h.promise().owner.get();
    return !o || o->isPendingDestroy();
  };
  std::vector<Timer> keep;
  keep.reserve(timers_.size());
  while (!timers_.empty()) {
    Timer t = timers_.top();
    timers_.pop();
    if (dead(t.h))
      t.h.destroy();
    else
      keep.push_back(t);
  }
  for (auto& t : keep) timers_.push(t);
  for (uint32_t i = 0; i < kLanes; ++i) {
    Lane& lane = lanes_[i];
    uint32_t w = 0;
    for (uint32_t j = 0; j < lane.count; ++j) {
      const Timer t = lane.at(j);
      if (dead(t.h))
        t.h.destroy();
      else
        lane.at(w++) = t;
    }
    lane.count = w;
    if (w == 0) laneMask_ &= ~(1u << i);
  }
  auto sweep = [&](std::vector<Routine::Handle_t>& v) {
    std::vector<Routine::Handle_t> k;
    for (auto h : v)
      if (dead(h))
        h.destroy();
      else
        k.push_back(h);
    v.swap(k);
  };
  sweep(nextFrame_);
  sweep(nextFrameDue_);
  sweep(endOfFrame_);
}

}  // namespace haul
