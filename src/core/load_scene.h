// Asynchronous level loading and the next-level step.
#pragma once

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class LoadScene : public Component {
  HAUL_COMPONENT(LoadScene)
 public:
  static Handle<LoadScene> intance;
  // The build index to play for a stored "Level": itself when the build list
  // has it, else the last level, with a warning in the log (a save from a
  // longer build must not fail at every launch).
  static int playableLevel(Engine& engine, int level);

  // "Level" + 1, then loads that build index.
  void LoadNextScene();
  void LoadScn();
  void LoadMainScn();
  void SaveScene();
  Routine LoadNewScene(int sceneBuildIndex);

  void awake() override;
};

}  // namespace haul
