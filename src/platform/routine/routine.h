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
// the frame otherwise. Waits sit in a timer heap ordered by wake time, then
// by the order they were made; frames come from a pool, so thousands of
// pending routines cost no allocation once warm.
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
  ~Routine();
  // Gives up ownership of the coroutine frame (the scheduler takes it).
  Handle_t release() {
    auto h = h_;
    h_ = {};
    return h;
  }

 private:
  Handle_t h_;
};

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

  size_t pendingCount() const { return timers_.size() + nextFrame_.size() + nextFrameDue_.size() + endOfFrame_.size(); }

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
  void resume(Routine::Handle_t h);

  double now_ = 0;
  uint64_t seq_ = 0;
  std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
  std::vector<Routine::Handle_t> nextFrame_, nextFrameDue_, nextFrameRun_;
  std::vector<Timer> timersLater_;
  std::vector<Routine::Handle_t> endOfFrame_, endOfFrameRun_;
};

}  // namespace haul
