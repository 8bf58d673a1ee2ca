// A move-only callable stored inside the object (no heap), for hot paths such
// as tween completions. Callables larger than Capacity bytes do not compile.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace haul {

// Keeps a callable of any type in a byte buffer inside the object and reaches it through three
// plain function pointers, which the converting constructor fills with lambdas that know the real
// type. The pointers are set and cleared together, so a null call_ means empty and the buffer then
// holds no live object. A move hands the callable over and leaves the source empty.
template <size_t Capacity = 48>
class InplaceAction {
 public:
  InplaceAction() = default;
  InplaceAction(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InplaceAction>>>
  InplaceAction(F&& f) {  // NOLINT
    using Fn = std::decay_t<F>;
    static_assert(sizeof(Fn) <= Capacity, "callable too large for InplaceAction");
    static_assert(alignof(Fn) <= alignof(std::max_align_t));
    new (buf_) Fn(std::forward<F>(f));
    call_ = [](void* p) { (*static_cast<Fn*>(p))(); };
    destroy_ = [](void* p) { static_cast<Fn*>(p)->~Fn(); };
    // Moves the callable and destroys the source in one step. moveFrom must therefore clear the
    // source's pointers afterwards, or the source's destructor would destroy the same callable
    // again.
    move_ = [](void* dst, void* src) {
      new (dst) Fn(std::move(*static_cast<Fn*>(src)));
      static_cast<Fn*>(src)->~Fn();
    };
  }
  InplaceAction(InplaceAction&& o) noexcept { moveFrom(o); }
  InplaceAction& operator=(InplaceAction&& o) noexcept {
    if (this != &o) {
      reset();
      moveFrom(o);
    }
    return *this;
  }
  InplaceAction(const InplaceAction&) = delete;
  InplaceAction& operator=(const InplaceAction&) = delete;
  ~InplaceAction() { reset(); }

  explicit operator bool() const { return call_ != nullptr; }
  void operator()() {
    if (call_) call_(buf_);
  }
  void reset() {
    if (destroy_) destroy_(buf_);
    call_ = nullptr;
    destroy_ = nullptr;
    move_ = nullptr;
  }

 private:
  void moveFrom(InplaceAction& o) {
    if (o.call_) {
      o.move_(buf_, o.buf_);
      call_ = o.call_;
      destroy_ = o.destroy_;
      move_ = o.move_;
      o.call_ = nullptr;
      o.destroy_ = nullptr;
      o.move_ = nullptr;
    }
  }
  alignas(std::max_align_t) unsigned char buf_[Capacity];
  void (*call_)(void*) = nullptr;
  void (*destroy_)(void*) = nullptr;
  void (*move_)(void*, void*) = nullptr;
};

}  // namespace haul
