// Scene management: the build list from the game file, loading by build
// index or name, directly or asynchronously with progress and an
// activation gate. Every switch happens at the end of a frame (step 8).
//
// Asynchronous load: requested in frame N with progress 0; at the end of
// frame N the file is read, checked and built (progress 0.9, the scene is
// ready but held); at the end of the first frame in which
// allowSceneActivation is true the switch happens (progress 1, isDone).
// A direct load switches at the end of the frame it was asked in.
// A scene that fails to load leaves the current one running; the problems
// are kept in lastProblems() and reported through onLoadFailed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scenefile/asset_library.h"

namespace haul {

class Engine;
class Scene;

struct AsyncOperation {
  float progress = 0;
  bool allowSceneActivation = true;
  bool isDone = false;
  bool failed = false;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& engine);
  ~SceneManager();

  // Reads the game's build list. False with problems when it cannot.
  bool loadGame(const std::string& game, std::vector<std::string>& problems);
  const GameInfo& game() const { return game_; }
  int sceneCount() const { return static_cast<int>(game_.scenes.size()); }
  int indexOf(const std::string& name) const;

  // The active scene's name and build index (-1 / "" before the first).
  int activeIndex() const;
  std::string activeName() const;

  void loadScene(int buildIndex);
  void loadScene(const std::string& name);
  std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex);

  // Loads now, between frames (start-up, tests). False with problems.
  bool loadNow(int buildIndex, std::vector<std::string>& problems);

  // Frame step 8.
  void endOfFrame();

  const std::vector<std::string>& lastProblems() const { return lastProblems_; }
  std::function<void(const std::vector<std::string>&)> onLoadFailed;
  std::function<void(int index, const std::string& name)> onSceneActivated;

 private:
  std::unique_ptr<Scene> build(int buildIndex, std::vector<std::string>& problems);
  void activate(std::unique_ptr<Scene> scene);
  void fail(std::vector<std::string> problems);

  Engine& engine_;
  GameInfo game_;
  int directRequest_ = -1;
  struct Pending {
    int index;
    std::shared_ptr<AsyncOperation> op;
    std::unique_ptr<Scene> scene;
  };
  std::vector<Pending> async_;
  std::vector<std::string> lastProblems_;
};

}  // namespace haul
