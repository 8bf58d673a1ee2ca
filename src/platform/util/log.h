// The log: the game's debug lines and the engine's messages. Lines go to
// stderr (unless quiet) and to an optional sink (the headless runner's events).
#pragma once

#include <functional>
#include <string>

namespace haul {

class Log {
 public:
  enum class Level { Debug, Info, Warn, Error };
  // The game's own debug lines ("degdi", "Review launched 1 times", ...).
  void debug(const std::string& line) { write(Level::Debug, line); }
  void info(const std::string& line) { write(Level::Info, line); }
  void warn(const std::string& line) { write(Level::Warn, line); }
  void error(const std::string& line) { write(Level::Error, line); }
  void write(Level level, const std::string& line);

  void setQuiet(bool quiet) { quiet_ = quiet; }
  std::function<void(Level, const std::string&)> sink;

 private:
  bool quiet_ = false;
};

}  // namespace haul
