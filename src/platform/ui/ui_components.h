// Interface elements: rectangle nodes in reference pixels (1080 x 1920,
// origin bottom left, y up), labels, images, buttons, sliders and the
// IgnoreGameUI marker. An element's node world position is its centre in
// screen pixels (the interface is a screen-space overlay).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/object/component_type.h"

namespace haul {

// The root of an interface tree. Objects below it with a RectNode are drawn
// and hit-tested; sortOrder decides which canvas is on top (higher later).
class Canvas : public Component {
  HAUL_COMPONENT(Canvas)
 public:
  int sortOrder = 0;
  // Listed in the engine's draw registry once awake, so the interface list
  // is built without searching the scene's components.
  void awake() override;
};

class RectNode : public Component {
  HAUL_COMPONENT(RectNode)
 public:
  float width = 100, height = 100;
  // Screen rectangle: bottom-left corner and size, from the node's world
  // position (the centre) and its world scale.
  void screenRect(float& x, float& y, float& w, float& h) const;
  bool contains(Vec2 screenPoint) const;
};

class Text : public Component {
  HAUL_COMPONENT(Text)
 public:
  std::string text;
  Color color = Color::white();
  float fontSize = 48;
  int align = 0;  // -1 left, 0 centre, 1 right
  bool raycastTarget = false;
};

class Image : public Component {
  HAUL_COMPONENT(Image)
 public:
  Color color = Color::white();
  bool round = false;
  bool raycastTarget = true;
};

// An operation's argument in a click binding: none, or the value as
// written (a bool, an int, a float or a string).
class ClickArg {
 public:
  ClickArg() = default;
  ClickArg(std::nullptr_t) {}          // NOLINT: implicit, like the values below
  ClickArg(const Json& value);         // NOLINT
  ClickArg(bool value);                // NOLINT
  ClickArg(int value);                 // NOLINT
  ClickArg(float value);               // NOLINT
  ClickArg(double value);              // NOLINT
  ClickArg(const char* value);         // NOLINT
  ClickArg(const std::string& value);  // NOLINT
  bool isNull() const { return !value_; }
  // The value (a null JSON value when there is none).
  const Json& json() const;

 private:
  std::shared_ptr<const Json> value_;
};

// A call a button makes when clicked: an operation of a component on an
// object, with an optional argument.
struct ClickBinding {
  Handle<SceneObject> target;
  std::string component;
  std::string op;
  ClickArg arg;
};

template <>
struct FieldCodec<ClickBinding> {
  static constexpr const char* name = "click";
  static std::string load(ClickBinding& v, const Json& j, RefResolver& r);
  static void save(const ClickBinding& v, Json& out);
  static void copy(ClickBinding& d, const ClickBinding& s, const RefRemap& m) {
    FieldCodec<Handle<SceneObject>>::copy(d.target, s.target, m);
    d.component = s.component;
    d.op = s.op;
    d.arg = s.arg;
  }
};

class Button : public Component {
  HAUL_COMPONENT(Button)
 public:
  // The flag that makes the button accept taps; a button that refuses taps
  // is drawn dimmed and does nothing when tapped.
  bool interactable = true;
  std::vector<ClickBinding> onClick;
  // Handlers added at run time (in addition to the bindings).
  void addListener(std::function<void()> handler) { listeners_.push_back(std::move(handler)); }
  // Runs the bindings, then the handlers. Called by the interface system.
  void click();

 private:
  std::vector<std::function<void()>> listeners_;
};

class Slider : public Component {
  HAUL_COMPONENT(Slider)
 public:
  float value = 0;
  float minValue = 0, maxValue = 1;
  Color fillColor{0.3f, 0.85f, 0.35f, 1};
};

// Marks an element that lets the game's starting tap through.
class IgnoreGameUI : public Component {
  HAUL_COMPONENT(IgnoreGameUI)
};

}  // namespace haul
