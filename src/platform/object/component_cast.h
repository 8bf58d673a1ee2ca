// The type test behind component look-ups (getComponent<T>, findObjectOfType<T>).
//
// Whether a component converts to T depends only on its C++ class, but a
// dynamic_cast that fails walks the class's bases each time: game code asks
// for the same few types every frame, so each T remembers the answer per
// class (keyed by the class's type_info) in a small open-addressed table and
// casts only a class it has not seen yet. Classes whose home slots clash take
// the next free slots, so two classes asked in turn never keep evicting each
// other (which address a type_info lands on changes with every link); a class
// that finds no slot within a few steps is cast each time, with the same answer.
// One thread runs the engine; the tables are never shared across threads.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace haul {

template <class T>
class ComponentCast {
 public:
  // `c` as a T, or nullptr (c may be nullptr). C is the component class
  // (a template parameter so that this header needs no complete Component).
  template <class C>
  static T* of(C* c) {
    if (!c) return nullptr;
    const std::type_info* cls = &typeid(*c);
    if (!knows(cls, c)) return nullptr;
    if constexpr (std::is_base_of_v<C, T>)
      return static_cast<T*>(c);
    else
      return dynamic_cast<T*>(c);  // a cross cast to a second base
  }

 private:
  struct Entry {
    const std::type_info* cls = nullptr;
    bool isT = false;
  };
  static constexpr size_t kSlots = 64;
  static constexpr size_t kProbes = 8;
  static size_t slotOf(const std::type_info* cls) {
    // type_info objects lie apart by a few dozen bytes.
    const auto bits = reinterpret_cast<std::uintptr_t>(cls);
    return static_cast<size_t>((bits >> 4) ^ (bits >> 9)) % kSlots;
  }
  // Whether `cls` (the class of c) converts to T, from the table where it can.
  template <class C>
  static bool knows(const std::type_info* cls, C* c) {
    size_t slot = slotOf(cls);
    for (size_t step = 0; step < kProbes; ++step, slot = (slot + 1) % kSlots) {
      Entry& e = table_[slot];
      if (e.cls == cls) [[likely]]
        return e.isT;
      if (!e.cls) {
        e.cls = cls;
        e.isT = dynamic_cast<T*>(c) != nullptr;
        return e.isT;
      }
    }
    return dynamic_cast<T*>(c) != nullptr;
  }
  static inline std::array<Entry, kSlots> table_{};
};

}  // namespace haul
