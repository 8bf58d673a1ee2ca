// Registers the road hazard component types, so that scene files can name them.
#pragma once

namespace haul {
void registerHazardsComponents();
}
