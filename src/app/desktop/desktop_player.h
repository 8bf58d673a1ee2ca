// The desktop player: a window that plays a game with the mouse (or real
// touches) as the finger, draws the scene and the interface, plays sounds,
// pauses and saves when the window loses focus, and saves on close.
//   haul play [--game G] [--store FILE] [--scene N] [--assets DIR] [--fresh]
//             [--store-set KEY=int:VALUE]... [--record FILE] [--watch-assets]
//             [--screenshot SECONDS FILE] [--quit-after SECONDS] [--fixed-dt DT]
//             [--input FILE] [--inspector]
// F1 opens the inspector. The game itself runs in PlaySession (no window),
// which tests drive directly.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace haul {

int runDesktopPlayer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace haul
