// Registers the cargo handling component types, so that scene files can name them.
#pragma once

namespace haul {
void registerCargoComponents();
}
