// Application modules: code that lives as long as the application, not a
// scene. A module type registers an on-load entry once; the engine runs every
// entry when the application loads (before its first scene), keeps the
// modules the entries return until it is destroyed and tells each of them when
// the application is paused and resumed.
//
// Contract:
// - registerOnLoadEntry may be called any number of times with the same entry;
//   it is kept once. Entries run in registration order.
// - An entry may return nullptr (nothing to keep).
// - onApplicationPause runs on the frame loop's thread, between frames.
#pragma once

#include <memory>
#include <vector>

namespace haul {

class Engine;

class AppModule {
 public:
  virtual ~AppModule() = default;
  // paused true when the application loses focus or is sent to the
  // background, false when it comes back.
  virtual void onApplicationPause(bool paused) { (void)paused; }
};

using OnLoadEntry = std::unique_ptr<AppModule> (*)(Engine&);

void registerOnLoadEntry(OnLoadEntry entry);
const std::vector<OnLoadEntry>& onLoadEntries();

}  // namespace haul
