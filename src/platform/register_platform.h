// Registers the platform's own component types (interface, cameras,
// rendering, audio, animation, paths, physics) so scene files can name them.
#pragma once

namespace haul {
void registerPlatformComponents();
}
