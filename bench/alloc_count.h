// Counts heap allocations in a benchmark program: include from exactly one
// source file of the program (it replaces the global operator new).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace haul::bench {
inline size_t g_allocations = 0;
inline size_t allocations() {
  return g_allocations;
}
}  // namespace haul::bench

// GCC cannot see that these pair with the replaced operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  ++haul::bench::g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  ++haul::bench::g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++haul::bench::g_allocations;
  return std::malloc(n ? n : 1);
}
// Over-aligned types (scene objects, for their nodes' alignment) come here.
void* operator new(std::size_t n, std::align_val_t al) {
  ++haul::bench::g_allocations;
  const auto a = static_cast<std::size_t>(al);
  if (void* p = std::aligned_alloc(a, ((n ? n : 1) + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

#pragma GCC diagnostic pop
