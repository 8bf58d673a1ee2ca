// Contract checks: the rules callers of the platform must keep (no physics
// query while the physics world reports its step, no dereference of a dead
// handle, no use of a scene list after it was replaced).
//
// HAUL_CONTRACT(cond, what) checks `cond` in debug and sanitizer builds
// (HAUL_CONTRACTS is 1 there) and compiles to nothing in optimised builds.
// A broken contract calls the installed handler, if any (tests record with
// it), else prints "FILE:LINE: contract broken: WHAT (COND)" to stderr and
// aborts.
#pragma once

#ifndef HAUL_CONTRACTS
#ifdef NDEBUG
#define HAUL_CONTRACTS 0
#else
#define HAUL_CONTRACTS 1
#endif
#endif

namespace haul::contract {

// Called with the place, the condition's text and the sentence of the rule.
using Handler = void (*)(const char* file, int line, const char* condition, const char* what);

// Installs a handler (nullptr: print and abort); returns the previous one.
Handler setHandler(Handler handler);
[[gnu::cold]] void broken(const char* file, int line, const char* condition, const char* what);

// Whether the checks are compiled in.
inline constexpr bool enabled = HAUL_CONTRACTS != 0;

}  // namespace haul::contract

#if HAUL_CONTRACTS
#define HAUL_CONTRACT(cond, what) \
  ((cond) ? static_cast<void>(0) : ::haul::contract::broken(__FILE__, __LINE__, #cond, what))
#else
#define HAUL_CONTRACT(cond, what) static_cast<void>(0)
#endif
