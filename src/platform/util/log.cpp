// Writes log lines to stderr and the sink.
#include "platform/util/log.h"

#include <cstdio>

namespace haul {

void Log::write(Level level, const std::string& line) {
  if (sink) sink(level, line);
  if (quiet_) return;
  const char* prefix = level == Level::Warn ? "warning: " : level == Level::Error ? "error: " : "";
  std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
}

}  // namespace haul
