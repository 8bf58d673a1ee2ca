// The type test behind component look-ups (getComponent<T>, findObjectOfType<T>).
//
// Whether a component converts to T depends only on its C++ class, but a
// dynamic_cast that fails walks the class's bases each time: game code asks
// for the same few types every frame, so each T remembers the answer per
// class (keyed by the class's type_info) in a small table and casts only a
// class it has not seen yet. A slot shared by two classes is simply
// overwritten; the cast then runs again, with the same answer.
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
    Entry& e = table_[slotOf(cls)];
    if (e.cls != cls) {
      e.cls = cls;
      e.isT = dynamic_cast<T*>(c) != nullptr;
    }
    if (!e.isT) return nullptr;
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
  static constexpr size_t kSlots = 32;
  static size_t slotOf(const std::type_info* cls) {
    // type_info objects lie apart by a few dozen bytes.
    const auto bits = reinterpret_cast<std::uintptr_t>(cls);
    return static_cast<size_t>((bits >> 4) ^ (bits >> 9)) % kSlots;
  }
  static inline std::array<Entry, kSlots> table_{};
};

}  // namespace haul
