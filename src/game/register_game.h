// The top of the game layer: registers the platform's and every game
// folder's component types, so that scene files can name them. Call once at
// start-up (the app, the tests and the benchmarks do); calling again is cheap.
#pragma once

namespace haul {
void registerGameComponents();
}
