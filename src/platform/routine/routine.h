// Timed routines: C++20 coroutines owned by a component.
//
//   Routine Foo::blink() {
//     co_await WaitSeconds{0.5f};   // seconds of game time
//     lamp->setActive(false);
//     co_await NextFrame{};         // resumes in the next frame's routine pass
//     co_await EndOfFrame{};        // resumes at the end of this frame
//   }
//   startRoutine(blink());          // runs at once up to the first wait
//
// A routine never resumes after its owner is destroyed or its scene unloaded:
// the scheduler checks the owner's weak handle before every resume and drops
// the frame otherwise. Waits wake in the order of their wake time, then of
// the order they were made; frames come from a pool, so thousands of pending
// routines cost no allocation once warm.
//
// Most waits are of a few fixed lengths started again and again (a delay per
// slot, a popup's life): waits of one length made one after another wake in
// the order they were made, so each such length keeps a plain queue (a
// lane) and only the rest go through the timer heap. A frame's pass takes
// the waits that are over from the lanes and the heap, merged in wake order.
//
// Write routines as member functions taking arguments by value; never as
// capturing lambdas (the lambda would die before the routine resumes).
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <queue>
#include <vector>

#include "platform/object/handle.h"

namespace haul {

class Component;
class RoutineScheduler;

// Frames of up to 1 KiB are kept for reuse in 64-byte size classes, each a
// list threaded through the free frames themselves (no bookkeeping store).
struct RoutineFramePool {
  static constexpr size_t kClass = 64, kClasses = 16;
  void* free[kClasses] = {};
  constexpr RoutineFramePool() = default;
  RoutineFramePool(const RoutineFramePool&) = delete;
  RoutineFramePool& operator=(const RoutineFramePool&) = delete;
  ~RoutineFramePool();
};

class Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    Handle<Component> owner;

    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
  };
  using Handle_t = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle_t h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  // Gives up ownership of the coroutine frame (the scheduler takes it).
  Handle_t release() {
    auto h = h_;
    h_ = {};
    return h;
  }

 private:
  Handle_t h_;
  static inline constinit RoutineFramePool framePool_{};
};

// Inline: a routine's frame size is known where it is called, so the size
// class is worked out at compile time.
inline void* Routine::promise_type::operator new(size_t size) {
  const size_t c = (size + RoutineFramePool::kClass - 1) / RoutineFramePool::kClass;
  if (c == 0 || c > RoutineFramePool::kClasses) return ::operator new(size);
  void*& head = framePool_.free[c - 1];
  if (void* p = head) {
    head = *static_cast<void**>(p);
    return p;
  }
  return ::operator new(c* RoutineFramePool::kClass);
}

inline void Routine::promise_type::operator delete(void* p, size_t size) {
  const size_t c = (size + RoutineFramePool::kClass - 1) / RoutineFramePool::kClass;
  if (c == 0 || c > RoutineFramePool::kClasses) {
    ::operator delete(p);
    return;
  }
  void*& head = framePool_.free[c - 1];
  *static_cast<void**>(p) = head;
  head = p;
}

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle_t h) const;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle_t h) const;
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle_t h) const;
  void await_resume() const noexcept {}
};

class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Game clock used for timed waits; the engine keeps it current.
  void setClock(double now) { now_ = now; }
  double clock() const { return now_; }

  // Starts a routine for `owner`: resumes it at once up to its first wait.
  void start(Component& owner, Routine routine);

  // Start of a frame (before step 1): next-frame waits made until now are
  // due in this frame's step 4; those made later wait for the next frame.
  void beginFrame();
  // Frame step 4: resumes timed routines whose wait is over, then those
  // waiting for the next frame (those that began waiting before this frame).
  // A routine that waits again inside the pass, even zero seconds, resumes
  // in a later frame.
  void runTimedAndNextFrame();
  // Frame step 8: resumes routines waiting for the end of the frame.
  void runEndOfFrame();
  // Drops every routine whose owner is gone (after a scene unload).
  void sweepDead();

  size_t pendingCount() const;

  // Used by the awaitables.
  void waitSeconds(Routine::Handle_t h, float seconds);
  void waitNextFrame(Routine::Handle_t h);
  void waitEndOfFrame(Routine::Handle_t h);

 private:
  struct Timer {
    double due;  // wake time less a small tolerance for the float frame times summed
    uint64_t seq;
    Routine::Handle_t h;
    bool operator>(const Timer& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  // The waits of one length (by its bits) in the order made, which is their
  // wake order: the clock only goes forward (a wait that would wake before
  // the lane's last goes to the heap instead). A ring whose size is a power
  // of two, so taking the front moves nothing.
  struct Lane {
    uint32_t lengthBits = 0;
    uint32_t head = 0, count = 0, capacity = 0;
    std::vector<Timer> ring;
    bool empty() const { return count == 0; }
    const Timer& front() const { return ring[head]; }
    Timer& at(uint32_t i) { return ring[(head + i) & (capacity - 1)]; }
    const Timer& back() const { return ring[(head + count - 1) & (capacity - 1)]; }
    void push(const Timer& t) {
      if (count == capacity) grow();
      at(count++) = t;
    }
    void grow();
    void popFront() {
      head = (head + 1) & (capacity - 1);
      --count;
    }
  };
  // Lanes for this many lengths at once, found from the length's bits; waits
  // of other lengths meanwhile go to the heap. A lane is free again once empty.
  static constexpr uint32_t kLanes = 8;
  void resume(Routine::Handle_t h);
  bool pushToLane(const Timer& t, uint32_t lengthBits);

  double now_ = 0;
  uint64_t seq_ = 0;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
  Lane lanes_[kLanes];
  uint32_t laneMask_ = 0;  // bit i: lane i holds waits
  std::vector<Routine::Handle_t> nextFrame_, nextFrameDue_, nextFrameRun_;
  std::vector<Timer> dueNow_;  // the timed pass's routines, in wake order
  std::vector<Routine::Handle_t> endOfFrame_, endOfFrameRun_;
};

}  // namespace haul
