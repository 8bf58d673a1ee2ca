// Routine frames, their pool and the scheduler that resumes them.
#include "platform/routine/routine.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/object/component.h"

namespace haul {
namespace {

// Size-class free lists for coroutine frames (64-byte classes up to 1 KiB).
struct FramePool {
  static constexpr size_t kClass = 64, kClasses = 16;
  std::vector<void*> free[kClasses];
  ~FramePool() {
    for (auto& list : free)
      for (void* p : list) ::operator delete(p);
  }
};
FramePool& pool() {
  static FramePool p;
  return p;
}

// A wait of s seconds is over once the clock is within this of its end: the
// clock sums float frame times (1/60 or 0.02 are not exact), and a wait must
// not slip a frame because of it.
double waitTolerance(double seconds) {
  return 1e-7 + 1e-6 * seconds;
}

}  // namespace

void* Routine::promise_type::operator new(size_t size) {
  size_t c = (size + FramePool::kClass - 1) / FramePool::kClass;
  if (c == 0 || c > FramePool::kClasses) return ::operator new(size);
  auto& list = pool().free[c - 1];
  if (!list.empty()) {
    void* p = list.back();
    list.pop_back();
    return p;
  }
  return ::operator new(c* FramePool::kClass);
}

void Routine::promise_type::operator delete(void* p, size_t size) {
  size_t c = (size + FramePool::kClass - 1) / FramePool::kClass;
  if (c == 0 || c > FramePool::kClasses) {
    ::operator delete(p);
    return;
  }
  pool().free[c - 1].push_back(p);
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

Routine::~Routine() {
  if (h_) h_.destroy();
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
  for (auto h : nextFrame_) h.destroy();
  for (auto h : nextFrameDue_) h.destroy();
  for (auto h : endOfFrame_) h.destroy();
}

void RoutineScheduler::start(Component& owner, Routine routine) {
  auto h = routine.release();
  if (!h) return;
  h.promise().scheduler = this;
  h.promise().owner = &owner;
  resume(h);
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

void RoutineScheduler::waitSeconds(Routine::Handle_t h, float seconds) {
  double s = seconds > 0 ? static_cast<double>(seconds) : 0.0;
  timers_.push({now_ + s - waitTolerance(s), seq_++, h});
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
  // Waits that began this frame with zero seconds resume in this pass too;
  // a wait made inside the pass is set aside until the pass is over, so a
  // routine waiting zero seconds in a loop resumes once per frame.
  const uint64_t passStart = seq_;
  while (!timers_.empty() && timers_.top().due <= now_) {
    Timer t = timers_.top();
    timers_.pop();
    if (t.seq >= passStart)
      timersLater_.push_back(t);
    else
      resume(t.h);
  }
  for (const Timer& t : timersLater_) timers_.push(t);
  timersLater_.clear();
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
