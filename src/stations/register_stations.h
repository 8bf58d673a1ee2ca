// Registers the station, customer and walker component types, so that scene files can name them.
#pragma once

namespace haul {
void registerStationsComponents();
}
