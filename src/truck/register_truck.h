// Registers the truck run component types, so that scene files can name them.
#pragma once

namespace haul {
void registerTruckComponents();
}
