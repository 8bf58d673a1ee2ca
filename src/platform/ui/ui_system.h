// The interface system: hit tests, button clicks and the drawing list.
//
// Hit test: every element under a screen point (not only the top one),
// topmost first. An element is an active object with a RectNode and an
// Image or Text that is a raycast target, or a Button. Clicks: a button is
// clicked when the first touch ends over the same button it began on (the
// nearest Button at or above the topmost hit), and the button accepts taps.
#pragma once

#include <vector>

#include "platform/math/math.h"
#include "platform/render/render_list.h"

namespace haul {

class Engine;
class SceneObject;
struct ComponentType;

class UiSystem {
 public:
  explicit UiSystem(Engine& engine) : engine_(engine) {}

  std::vector<SceneObject*> raycastAll(Vec2 screenPoint) const;
  // Whether raycastAll(screenPoint) holds an element without a component of
  // exactly the type `marker`; cheaper than looking through the whole list.
  bool anyHitWithout(Vec2 screenPoint, const ComponentType& marker) const;
  // Frame step 1, after input: presses and clicks.
  void processInput();
  // Frame step 7.
  void buildList(UiList& out) const;
  // Centre of an interface element found by file id or name; false if none.
  bool elementCentre(const std::string& idOrName, Vec2& centre) const;

 private:
  std::vector<SceneObject*> canvasesInOrder() const;
  Engine& engine_;
  uint32_t pressedSlot_ = 0, pressedGen_ = 0;
};

}  // namespace haul
