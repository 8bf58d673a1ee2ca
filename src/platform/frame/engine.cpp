// The engine's services and the frame loop (order documented in engine.h).
#include "platform/frame/engine.h"

#include "platform/audio/audio_system.h"
#include "platform/camera/camera_system.h"
#include "platform/object/scene.h"
#include "platform/particles/particle_emitter.h"
#include "platform/physics/physics_world.h"
#include "platform/render/draw_registry.h"
#include "platform/render/mesh_renderer.h"
#include "platform/routine/routine.h"
#include "platform/scene/scene_manager.h"
#include "platform/scenefile/asset_library.h"
#include "platform/store/store.h"
#include "platform/tween/tween_service.h"
#include "platform/ui/ui_system.h"
#include "platform/util/log.h"
#include "platform/util/random.h"

namespace haul {

Engine::Engine(EngineConfig config, Store& store)
    : config_(std::move(config)),
      store_(&store),
      log_(std::make_unique<Log>()),
      random_(std::make_unique<Random>(config_.seed)),
      routines_(std::make_unique<RoutineScheduler>()),
      fixedDeltaTime_(config_.fixedDeltaTime) {
  assets_ = std::make_unique<AssetLibrary>(*this, config_.assetsDir);
  tweens_ = std::make_unique<TweenService>(log_.get());
  physics_ = std::make_unique<PhysicsWorld>(*this);
  audio_ = std::make_unique<AudioSystem>();
  cameras_ = std::make_unique<CameraSystem>(*this);
  ui_ = std::make_unique<UiSystem>(*this);
  scenes_ = std::make_unique<SceneManager>(*this);
  draw_ = std::make_unique<DrawRegistry>(renderList_.items);
}

Engine::~Engine() {
  // Scene objects go first: their components may still reach the services.
  active_.reset();
  modules_.clear();
  routines_->sweepDead();
  assets_.reset();
}

void Engine::setActiveScene(std::unique_ptr<Scene> scene) {
  if (active_) active_->destroyAll();
  active_.reset();
  routines_->sweepDead();
  active_ = std::move(scene);
  cameras_->sceneChanged();
}

void Engine::initialiseAnalytics() {
  ++analyticsInits_;
  log_->info("analytics: initialised (nothing is sent)");
}

void Engine::loadApplicationModules() {
  if (modulesLoaded_) return;
  modulesLoaded_ = true;
  for (OnLoadEntry entry : onLoadEntries())
    if (auto m = entry(*this)) modules_.push_back(std::move(m));
}

void Engine::setApplicationPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (paused) store_->commit();
  for (auto& m : modules_) m->onApplicationPause(paused);
}

void Engine::frame(float dt) {
  deltaTime_ = dt;
  time_ += dt;
  ++frameCount_;
  routines_->setClock(time_);
  routines_->beginFrame();

  // 1. Input, then interface events.
  input_.beginFrame();
  ui_->processInput();

  // 2. Physics steps.
  fixedAccumulator_ += dt;
  while (fixedAccumulator_ + 1e-9 >= fixedDeltaTime_) {
    fixedAccumulator_ -= fixedDeltaTime_;
    if (Scene* s = active_.get()) {
      s->runStarts();
      inFixedStep_ = true;
      s->runFixedUpdates();
      physics_->step(fixedDeltaTime_);
      inFixedStep_ = false;
    }
  }

  // 3. First frames, then updates.
  if (Scene* s = active_.get()) {
    s->runStarts();
    s->runUpdates();
  }

  // 4. Timed routines and next-frame routines.
  routines_->runTimedAndNextFrame();

  // 5. Tweens.
  tweens_->update(dt);

  // 6. Late updates, then the view.
  if (Scene* s = active_.get()) s->runLateUpdates();
  cameras_->update(dt);

  // 7. Drawing data.
  if (buildDrawData_) {
    renderList_.particles.clear();
    renderList_.camera = cameras_->view();
    // The mesh items are kept from frame to frame beside their renderers:
    // only those that changed, or whose node or a node above moved, are
    // worked out again, and those that stood still for a while are not even
    // visited until a node they hang from moves (MeshDrawList::build).
    draw_->meshes.build();
    draw_->particles.forEach([&](ParticleEmitter& p) { p.appendDrawData(renderList_); });
    // Labels are written over last frame's in place: most frames draw the
    // same ones, so their strings keep their storage instead of being freed
    // and copied anew.
    std::vector<WorldTextItem>& texts = renderList_.texts;
    texts.resize(draw_->texts.size());
    size_t label = 0;
    draw_->texts.forEach([&](WorldText& t) {
      WorldTextItem& out = texts[label++];
      out.position = t.node().position();
      out.text = t.text;
      out.color = t.color;
      out.size = t.size;
    });
    ui_->buildList(uiList_);
  }

  // 8. End of frame: routines, destruction, scene switch, store commit.
  routines_->runEndOfFrame();
  if (Scene* s = active_.get()) s->flushDestroyed();
  scenes_->endOfFrame();
  store_->commit();
}

}  // namespace haul
