// `haul play`: the desktop window, or the headless demo without a display.
#include "app/play_command.h"

#include <cstdlib>
#include <ostream>

#include "app/game_session.h"
#include "app/sim_command.h"

#ifdef HAUL_HAS_DESKTOP
#include "app/desktop/desktop_player.h"
#include "app/desktop/self_test.h"
#endif

namespace haul {
namespace {

bool displayAvailable() {
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (d && *d) || (w && *w);
}

// The headless demo: the delivery game from the launch screen through level
// 1, driven by the demo input script, with a progress line every 5 s.
int runHeadlessDemo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string assets, store;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--assets") assets = args[i + 1];
    if (args[i] == "--store") store = args[i + 1];
  }
  std::string dir = findAssetsDir(assets);
  out << "haul: no display here, so the delivery demo plays headless (" << dir << "/demos/delivery_level1.txt)\n";
  std::vector<std::string> sim = {"--game", "delivery", "--seconds", "48", "--input", dir + "/demos/delivery_level1.txt",
                                  "--progress", "--quiet", "--assets", dir, "--report", "-"};
  if (store.empty())
    sim.push_back("--fresh");
  else
    sim.insert(sim.end(), {"--store", store});
  int rc = runSimCommand(sim, out, err);
  if (rc == 0) out << "haul: demo finished\n";
  return rc;
}

}  // namespace

int runPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool headless = false;
  std::vector<std::string> rest;
  for (auto& a : args) {
    if (a == "--headless")
      headless = true;
    else
      rest.push_back(a);
  }
#ifdef HAUL_HAS_DESKTOP
  if (rest.size() == 2 && rest[0] == "--self-test") return runDesktopSelfTest(rest[1]);
  if (!headless && displayAvailable()) return runDesktopPlayer(rest, out, err);
#else
  (void)displayAvailable;
#endif
  return runHeadlessDemo(rest, out, err);
}

}  // namespace haul
