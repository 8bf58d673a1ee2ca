// The engine: one instance per running game (desktop player, headless runner
// or test). Owns every service and runs the frame loop.
//
// Frame order (Engine::frame), one thread:
//   1. input for this frame (touch 0 phase, position, movement; keys, axes),
//      then interface events (button clicks);
//   2. physics: dt accumulates; while a full fixed step (0.02 s) is due:
//      physics-step callbacks, the physics step, then that step's trigger and
//      collision callbacks;
//   3. first-frame callbacks of components not started yet, then the update
//      of every active component, in creation order;
//   4. timed routines whose wait is over, and those waiting for the next frame;
//   5. tweens advance, in creation order; completion actions run;
//   6. late updates (cameras), then the camera view is chosen;
//   7. drawing data (render and interface lists) is built;
//   8. routines waiting for the end of the frame; deferred destruction; a
//      scene switch that was requested or activated happens here; the store
//      commits the frame's writes.
// The game clock is the sum of frame times; time() includes the current frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame/app_module.h"
#include "platform/input/input.h"
#include "platform/render/render_list.h"

namespace haul {

class Scene;
class Store;
class TweenService;
class RoutineScheduler;
class PhysicsWorld;
class SceneManager;
class AudioSystem;
class CameraSystem;
class UiSystem;
class Log;
class Random;
class AssetLibrary;
struct DrawRegistry;

struct EngineConfig {
  std::string game = "delivery";
  std::string assetsDir = "assets";
  uint64_t seed = 1;
  float fixedDeltaTime = 0.02f;
};

class Engine {
 public:
  explicit Engine(EngineConfig config, Store& store);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Runs one frame of dt seconds in the documented order.
  void frame(float dt);

  const EngineConfig& config() const { return config_; }
  double time() const { return time_; }
  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float frameDeltaTime() const { return deltaTime_; }
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  uint64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }

  Store& store() { return *store_; }
  Input& input() { return input_; }
  TweenService& tweens() { return *tweens_; }
  RoutineScheduler& routines() { return *routines_; }
  PhysicsWorld& physics() { return *physics_; }
  SceneManager& scenes() { return *scenes_; }
  AudioSystem& audio() { return *audio_; }
  CameraSystem& cameras() { return *cameras_; }
  UiSystem& ui() { return *ui_; }
  Log& log() { return *log_; }
  Random& random() { return *random_; }
  AssetLibrary& assets() { return *assets_; }
  DrawRegistry& drawRegistry() { return *draw_; }

  // The scene being played (nullptr before the first load).
  Scene* activeScene() const { return active_.get(); }
  // Replaces the active scene now (destroying the old one). Used by the scene
  // manager at the end of a frame; tests may call it between frames.
  void setActiveScene(std::unique_ptr<Scene> scene);

  // Drawing data of the last frame (the desktop player draws it).
  const RenderList& renderList() const { return renderList_; }
  const UiList& uiList() const { return uiList_; }
  // Whether step 7 builds drawing data (off in the headless runner).
  void setBuildDrawData(bool on) { buildDrawData_ = on; }

  // Called when the analytics service is initialised (a log line, no network).
  void initialiseAnalytics();
  int analyticsInitCount() const { return analyticsInits_; }

  // Runs every registered on-load entry (app_module.h) once; later calls do
  // nothing. The modules live until the engine is destroyed, across scenes.
  void loadApplicationModules();
  size_t applicationModuleCount() const { return modules_.size(); }
  // The application lost (true) or regained (false) focus: the store is
  // written on a pause, and every module hears of it. Repeats of the same
  // state are ignored.
  void setApplicationPaused(bool paused);
  bool applicationPaused() const { return paused_; }

 private:
  EngineConfig config_;
  Store* store_;
  Input input_;
  std::unique_ptr<Log> log_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<AssetLibrary> assets_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<TweenService> tweens_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<CameraSystem> cameras_;
  std::unique_ptr<UiSystem> ui_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<DrawRegistry> draw_;
  std::unique_ptr<Scene> active_;
  RenderList renderList_;
  UiList uiList_;
  bool buildDrawData_ = true;
  double time_ = 0;
  float deltaTime_ = 0;
  float fixedDeltaTime_ = 0.02f;
  double fixedAccumulator_ = 0;
  uint64_t frameCount_ = 0;
  bool inFixedStep_ = false;
  int analyticsInits_ = 0;
  std::vector<std::unique_ptr<AppModule>> modules_;
  bool modulesLoaded_ = false;
  bool paused_ = false;
};

}  // namespace haul
