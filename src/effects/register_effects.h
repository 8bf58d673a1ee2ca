// Registers the feedback effect component types, so that scene files can name them.
#pragma once

namespace haul {
void registerEffectsComponents();
}
