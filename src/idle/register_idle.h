// Registers the idle road's component types, so that scene files can name them.
#pragma once

namespace haul {
void registerIdleComponents();
}
