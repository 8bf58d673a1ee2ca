// Registers the game flow component types, so that scene files can name them.
#pragma once

namespace haul {
void registerCoreComponents();
}
