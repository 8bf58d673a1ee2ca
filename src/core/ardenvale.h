// The publisher's start-up module. The application creates it once when it
// loads (an on-load entry, before the first scene) and keeps it across every
// scene load until the application ends. It writes a log line when the
// application is paused and when it is resumed. It contacts no social or
// network service, and no game component calls it.
#pragma once

#include <memory>

#include "platform/frame/app_module.h"

namespace haul {

class Engine;
class Log;

class Ardenvale : public AppModule {
 public:
  explicit Ardenvale(Log& log);
  ~Ardenvale() override;
  Ardenvale(const Ardenvale&) = delete;
  Ardenvale& operator=(const Ardenvale&) = delete;

  // The live instance (nullptr before the application has loaded and after it ended).
  static Ardenvale* instance() { return instance_; }
  // The on-load entry: makes the instance unless one is alive.
  static std::unique_ptr<AppModule> initializeOnLoad(Engine& engine);

  void onApplicationPause(bool paused) override;
  int pauseCount() const { return pauses_; }
  int resumeCount() const { return resumes_; }

  static constexpr const char* kStartedLine = "Ardenvale: started (no social service is contacted)";
  static constexpr const char* kPausedLine = "Ardenvale: application paused";
  static constexpr const char* kResumedLine = "Ardenvale: application resumed";

 private:
  static inline Ardenvale* instance_ = nullptr;
  Log* log_;
  int pauses_ = 0;
  int resumes_ = 0;
};

}  // namespace haul
