// Weak handles: references to objects and components that read as empty once
// the target is destroyed, also after its slot has been reused.
//
// Every Object registers in one process-wide table on construction and leaves
// it on destruction. A Handle stores (slot, generation); get() returns the
// object only while that slot still holds the same generation. Generations
// never repeat within a process, so a handle kept from an earlier scene (or an
// earlier engine in the same test binary) can never alias a newer object.
// Single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/util/contract.h"

namespace haul {

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t handleSlot() const { return slot_; }
  uint32_t handleGeneration() const { return gen_; }

  // Number of live objects in the table (for leak checks in tests).
  static size_t liveCount();
  // Resolves a (slot, generation) pair; nullptr when gone. Inline: every
  // handle read in the frame loop (tweens, routines) comes through here.
  static Object* resolve(uint32_t slot, uint32_t gen) {
    if (slot >= slotCount_) return nullptr;
    const Slot& s = slots_[slot];
    return s.gen == gen ? s.ptr : nullptr;
  }
  // Asks for the table entry of a slot ahead of a resolve (a loop over
  // scattered handles stays busy while the entries come in).
  static void prefetchSlot(uint32_t slot) {
    if (slot < slotCount_) __builtin_prefetch(&slots_[slot]);
  }

 private:
  struct Slot {
    Object* ptr = nullptr;
    uint32_t gen = 0;
  };
  friend struct HandleTable;
  // The table's storage (kept in handle.cpp), mirrored here for resolve().
  static inline const Slot* slots_ = nullptr;
  static inline uint32_t slotCount_ = 0;
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) {  // NOLINT: implicit so that assignment from a pointer reads naturally
    if (target) {
      slot_ = static_cast<const Object*>(target)->handleSlot();
      gen_ = static_cast<const Object*>(target)->handleGeneration();
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.get())) {}

  T* get() const { return gen_ ? static_cast<T*>(Object::resolve(slot_, gen_)) : nullptr; }
  // Brings the table entry that get() reads closer (no effect on anything else).
  void prefetch() const { Object::prefetchSlot(slot_); }
  // Dereferencing a handle whose target is gone (or that was never set)
  // breaks a contract: test with get() or operator bool first.
  T* operator->() const {
    T* t = get();
    HAUL_CONTRACT(t, "a handle to a destroyed or unset object is dereferenced");
    return t;
  }
  T& operator*() const {
    T* t = get();
    HAUL_CONTRACT(t, "a handle to a destroyed or unset object is dereferenced");
    return *t;
  }
  explicit operator bool() const { return get() != nullptr; }
  // True when the handle was set to something, live or not.
  bool isAssigned() const { return gen_ != 0; }
  void reset() { slot_ = gen_ = 0; }
  bool operator==(const Handle& o) const { return slot_ == o.slot_ && gen_ == o.gen_; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

 private:
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;
};

}  // namespace haul
