// Registers every game component type with the component registry, so that
// scene files can name them. Call once at start-up (the app and tests do).
#pragma once

namespace haul {
void registerGameComponents();
}
