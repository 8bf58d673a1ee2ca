// The publisher's start-up module: one instance, pause and resume lines.
#include "core/ardenvale.h"

#include "platform/frame/engine.h"
#include "platform/util/log.h"

namespace haul {

Ardenvale::Ardenvale(Log& log) : log_(&log) {
  instance_ = this;
  log_->info(kStartedLine);
}

Ardenvale::~Ardenvale() {
  if (instance_ == this) instance_ = nullptr;
}

std::unique_ptr<AppModule> Ardenvale::initializeOnLoad(Engine& engine) {
  if (instance_) return nullptr;  // one per application
  return std::make_unique<Ardenvale>(engine.log());
}

void Ardenvale::onApplicationPause(bool paused) {
  if (paused) {
    ++pauses_;
    log_->info(kPausedLine);
  } else {
    ++resumes_;
    log_->info(kResumedLine);
  }
}

}  // namespace haul
