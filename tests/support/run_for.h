// Runs an engine for a span of game time at a fixed frame time, the way the
// headless runner does: frames until the clock has reached start + seconds.
#pragma once

#include "platform/frame/engine.h"

namespace haul::testing {

inline constexpr float kFrameDt = 1.0f / 60;

// Frames until the game clock reads at least t.
inline void runUntil(Engine& engine, double t, float dt = kFrameDt) {
  while (engine.time() + 1e-9 < t) engine.frame(dt);
}

inline void runFor(Engine& engine, double seconds, float dt = kFrameDt) {
  runUntil(engine, engine.time() + seconds, dt);
}

}  // namespace haul::testing
