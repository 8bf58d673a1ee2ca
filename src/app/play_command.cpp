// `haul play`: the desktop window, or the headless demo without a display.
#include "app/play_command.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/game_session.h"
#include "app/sim_command.h"
#include "platform/scenefile/asset_library.h"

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

// The headless demo: the game's demo input script (named in its game file)
// from the launch screen, with a progress line every 5 s of game time. It
// plays on an empty store in memory and saves nothing. A game file that names
// no demo plays its launch screen and first level for kNoDemoSeconds without input.
constexpr double kNoDemoSeconds = 30;

int runHeadlessDemo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string assets, game = "delivery";
  bool store = false;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--assets") assets = args[i + 1];
    if (args[i] == "--game") game = args[i + 1];
    if (args[i] == "--store") store = true;
  }
  std::string dir = findAssetsDir(assets);
  GameInfo info;
  std::vector<std::string> problems;
  if (!readGameFile(dir, dir + "/games/" + game + ".json", info, problems)) {
    for (auto& p : problems) err << p << ".\n";
    return 1;
  }
  if (store) out << "haul: the headless demo saves nothing, so --store is not used\n";
  std::vector<std::string> sim = {"--game", game, "--fresh", "--progress", "--quiet", "--assets", dir, "--report", "-"};
  if (info.demoInput.empty()) {
    out << "haul: no display here, and the " << game << " game names no demo: it plays " << kNoDemoSeconds
        << " s headless without input\n";
    sim.insert(sim.end(), {"--seconds", std::to_string(kNoDemoSeconds)});
  } else {
    out << "haul: no display here, so the " << game << " demo plays headless (" << info.demoPath(dir) << ", "
        << info.demoSeconds << " s of game time; nothing is saved)\n";
    sim.insert(sim.end(), {"--seconds", std::to_string(info.demoSeconds), "--input", info.demoPath(dir)});
  }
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
  (void)headless;  // without a desktop player every run is headless
#endif
  return runHeadlessDemo(rest, out, err);
}

}  // namespace haul
