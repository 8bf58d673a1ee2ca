// `haul play`: the desktop window, or the headless demo without a display.
#include "app/play_command.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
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

// The headless demo: the game (delivery unless --game names another) from
// the launch screen, driven by the demo input script its game file names,
// with a progress line every 5 s. A game file without a demo plays the
// delivery demo.
int runHeadlessDemo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string assets, store, game = "delivery";
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--assets") assets = args[i + 1];
    if (args[i] == "--store") store = args[i + 1];
    if (args[i] == "--game") game = args[i + 1];
  }
  std::string dir = findAssetsDir(assets);
  std::string input = "demos/delivery_level1.txt", seconds = "48";
  // The game file's "demo" (checked by the loader and `haul check`).
  std::ifstream file(dir + "/games/" + game + ".json");
  nlohmann::json j = nlohmann::json::parse(file, nullptr, false);
  if (j.is_object() && j.contains("demo") && j["demo"].value("input", "") != "" &&
      j["demo"].value("seconds", 0.0) > 0) {
    input = j["demo"]["input"].get<std::string>();
    seconds = std::to_string(j["demo"]["seconds"].get<double>());
  } else {
    game = "delivery";
  }
  out << "haul: no display here, so the " << game << " demo plays headless (" << dir << "/" << input << ")\n";
  std::vector<std::string> sim = {"--game",     game,      "--seconds", seconds, "--input",  dir + "/" + input,
                                  "--progress", "--quiet", "--assets",  dir,     "--report", "-"};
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
