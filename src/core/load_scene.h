// Asynchronous level loading and the next-level step.
#pragma once

#include "platform/object/component_type.h"
#include "platform/routine/routine.h"

namespace haul {

class LoadScene : public Component {
  HAUL_COMPONENT(LoadScene)
 public:
  static Handle<LoadScene> intance;

  // "Level" + 1, then loads that build index.
  void LoadNextScene();
  void LoadScn();
  void LoadMainScn();
  void SaveScene();
  Routine LoadNewScene(int sceneBuildIndex);

  void awake() override;
};

}  // namespace haul
