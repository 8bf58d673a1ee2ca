// The `haul` program: play, sim, check and store.
#include <iostream>
#include <string>
#include <vector>

#include "app/check_command.h"
#include "app/play_command.h"
#include "app/sim_command.h"
#include "app/store_command.h"

namespace {
// Picks the command named by the first argument, hands it the remaining ones with the standard
// output and error streams, and returns its result as the exit status. Asking for help prints the
// usage and exits with 0. No arguments print the same text but exit with 2, as an unknown command
// does, which writes to the error stream.
const char* kUsage =
    "usage: haul <command> [options]\n"
    "  play   [--game delivery|idle|walker] [--store FILE] [--scene N] [--record FILE] [--watch-assets]\n"
    "         [--store-set KEY=int:VALUE]...                               the desktop window\n"
    "  sim    --game G (--seconds S | --frames F) [options]                 a headless run (haul sim --help)\n"
    "  check  [FILE...]                                                     validate game, scene and prefab files\n"
    "  store  --store FILE (list | get KEY | set KEY int|float VALUE | delete-all)\n";
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << kUsage;
    return args.empty() ? 2 : 0;
  }
  std::string cmd = args[0];
  // `args` is not empty here, so begin() + 1 is valid. For "haul sim --help", `rest` holds
  // "--help" and the command answers it.
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (cmd == "sim") return haul::runSimCommand(rest, std::cout, std::cerr);
  if (cmd == "check") return haul::runCheckCommand(rest, std::cout, std::cerr);
  if (cmd == "store") return haul::runStoreCommand(rest, std::cout, std::cerr);
  if (cmd == "play") return haul::runPlayCommand(rest, std::cout, std::cerr);
  std::cerr << "haul: unknown command \"" << cmd << "\".\n" << kUsage;
  return 2;
}
