// Build list, direct and asynchronous scene loads, and the switch.
#include "platform/scene/scene_manager.h"

#include <algorithm>

#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/scenefile/scene_loader.h"
#include "platform/util/log.h"

namespace haul {

// Keeps a game's build list and turns load requests into scene switches. The request calls only
// record what is wanted; endOfFrame() does the work, building each scene with its wake-up held
// back and then handing it to the engine. A direct request sits in one slot, while asynchronous
// ones queue in async_ and share their AsyncOperation with the caller. loadNow() skips the queue
// and builds and activates at once.
SceneManager::SceneManager(Engine& engine) : engine_(engine) {}
SceneManager::~SceneManager() = default;

bool SceneManager::loadGame(const std::string& game, std::vector<std::string>& problems) {
  return engine_.assets().loadGame(game, game_, problems);
}

int SceneManager::indexOf(const std::string& name) const {
  for (size_t i = 0; i < game_.scenes.size(); ++i)
    if (game_.scenes[i] == name) return static_cast<int>(i);
  return -1;
}

int SceneManager::activeIndex() const {
  Scene* s = engine_.activeScene();
  return s ? s->buildIndex() : -1;
}

std::string SceneManager::activeName() const {
  Scene* s = engine_.activeScene();
  return s ? s->name() : std::string();
}

void SceneManager::loadScene(int buildIndex) {
  // One slot holds the request, so of several direct loads asked for in a frame the last one wins.
  directRequest_ = buildIndex;
}

void SceneManager::loadScene(const std::string& name) {
  int i = indexOf(name);
  if (i < 0) {
    fail({engine_.assets().gamePath(game_.name) + ": /scenes: the build list has no scene \"" + name + "\""});
    return;
  }
  directRequest_ = i;
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  op->allowSceneActivation = true;
  async_.push_back({buildIndex, op, nullptr});
  return op;
}

std::unique_ptr<Scene> SceneManager::build(int buildIndex, std::vector<std::string>& problems) {
  // With 3 scenes, indexes 0 to 2 pass, while -1 and 3 are reported.
  if (buildIndex < 0 || buildIndex >= sceneCount()) {
    problems.push_back(engine_.assets().gamePath(game_.name) + ": /scenes: the build list has no scene at index " +
                       std::to_string(buildIndex) + " (it holds " + std::to_string(sceneCount()) + ")");
    return nullptr;
  }
  const std::string& name = game_.scenes[static_cast<size_t>(buildIndex)];
  auto scene = std::make_unique<Scene>(engine_, name, buildIndex);
  // Must come before the file is loaded: waking is left to wakeAll() in activate(), after the
  // scene has become the active one.
  scene->setDeferWake(true);
  LoadReport r = loadSceneFile(engine_.assets().scenePath(name), *scene, engine_.assets());
  if (!r.ok()) {
    problems.insert(problems.end(), r.problems.begin(), r.problems.end());
    return nullptr;
  }
  return scene;
}

void SceneManager::activate(std::unique_ptr<Scene> scene) {
  // The move below empties the unique_ptr, so the plain pointer is taken first.
  Scene* s = scene.get();
  engine_.setActiveScene(std::move(scene));
  s->wakeAll();
  if (onSceneActivated) onSceneActivated(s->buildIndex(), s->name());
}

void SceneManager::fail(std::vector<std::string> problems) {
  lastProblems_ = std::move(problems);
  for (auto& p : lastProblems_) engine_.log().error(p);
  if (onLoadFailed) onLoadFailed(lastProblems_);
}

bool SceneManager::loadNow(int buildIndex, std::vector<std::string>& problems) {
  auto scene = build(buildIndex, problems);
  if (!scene) return false;
  activate(std::move(scene));
  return true;
}

void SceneManager::endOfFrame() {
  // A direct request wins over pending asynchronous loads.
  if (directRequest_ >= 0) {
    int index = directRequest_;
    // Emptied before building and activating, so a request made by a handler stays for the next
    // call.
    directRequest_ = -1;
    std::vector<std::string> problems;
    auto scene = build(index, problems);
    // A failed direct load leaves async_ as it was; the pending loads go on at the next call.
    if (!scene) {
      fail(problems);
      return;
    }
    for (auto& p : async_) p.op->failed = true;
    async_.clear();
    activate(std::move(scene));
    return;
  }
  // Failures are reported after the walk, so a handler may ask for new loads.
  std::vector<std::vector<std::string>> failures;
  for (size_t i = 0; i < async_.size(); ++i) {
    Pending& p = async_[i];
    if (!p.scene && !p.op->failed) {
      std::vector<std::string> problems;
      p.scene = build(p.index, problems);
      if (!p.scene) {
        p.op->failed = true;
        p.op->isDone = true;
        failures.push_back(std::move(problems));
        continue;
      }
      p.op->progress = 0.9f;
      continue;  // ready; activation is checked from the next frame on
    }
    if (p.scene && p.op->allowSceneActivation) {
      // p refers into async_, so the operation and scene are taken out before the erase. Erasing
      // this entry first also keeps the winner from being marked failed with the others. Of two
      // ready loads with open gates, the one requested earlier wins.
      auto op = p.op;
      auto scene = std::move(p.scene);
      async_.erase(async_.begin() + static_cast<long>(i));
      for (auto& q : async_) q.op->failed = true;
      async_.clear();
      op->progress = 1;
      op->isDone = true;
      // async_ is already empty here, so loads requested while the scene wakes are kept for the
      // next frame.
      activate(std::move(scene));
      for (auto& f : failures) fail(std::move(f));
      return;
    }
  }
  async_.erase(std::remove_if(async_.begin(), async_.end(), [](const Pending& p) { return p.op->failed; }),
               async_.end());
  for (auto& f : failures) fail(std::move(f));
}

}  // namespace haul
