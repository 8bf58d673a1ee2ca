// Interface element types and their field descriptions.
#include "platform/ui/ui_components.h"

#include <nlohmann/json.hpp>

#include "platform/frame/engine.h"
#include "platform/render/draw_registry.h"
#include "platform/util/log.h"

namespace haul {

// Registers the interface element types with their named fields and holds the logic behind
// rectangles, click arguments and buttons. A click binding names its component and operation as
// text. Loading checks those names against the component registry, and Button::click() looks them
// up again on each click, since the target may have gone in the meantime.
HAUL_REGISTER_COMPONENT(Canvas)
void Canvas::describe(TypeBuilder<Canvas>& t) {
  t.field("sortOrder", &Canvas::sortOrder);
}
void Canvas::awake() {
  // Nothing here takes the canvas out again; UiSystem::structureCurrent() drops entries whose
  // canvas is gone.
  engine().drawRegistry().canvases.push_back(this);
}

HAUL_REGISTER_COMPONENT(RectNode)
void RectNode::describe(TypeBuilder<RectNode>& t) {
  t.field("width", &RectNode::width).field("height", &RectNode::height);
}

void RectNode::screenRect(float& x, float& y, float& w, float& h) const {
  Vec3 c = node().position();
  Vec3 s = node().lossyScale();
  w = width * s.x;
  h = height * s.y;
  // Steps back half the scaled size from the centre: width 100 at scale 2 with the centre at x =
  // 540 gives w = 200 and x = 440.
  x = c.x - w * 0.5f;
  y = c.y - h * 0.5f;
}

bool RectNode::contains(Vec2 p) const {
  float x, y, w, h;
  screenRect(x, y, w, h);
  // Edges count as inside. UiSystem keeps its own copy of this test in Element::contains, so the
  // two have to change together.
  return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
}

HAUL_REGISTER_COMPONENT(Text)
void Text::describe(TypeBuilder<Text>& t) {
  // fontSize is the size before scaling: the drawing list multiplies it by the node's world y
  // scale, so 48 at scale 0.5 draws as 24.
  t.field("text", &Text::text)
      .field("color", &Text::color)
      .field("fontSize", &Text::fontSize)
      .field("align", &Text::align)
      .field("raycastTarget", &Text::raycastTarget);
}

HAUL_REGISTER_COMPONENT(Image)
void Image::describe(TypeBuilder<Image>& t) {
  t.field("color", &Image::color).field("round", &Image::round).field("raycastTarget", &Image::raycastTarget);
}

ClickArg::ClickArg(const Json& value) {
  // A JSON null leaves value_ empty, so writing "arg": null is the same as leaving the key out.
  if (!value.is_null()) value_ = std::make_shared<const Json>(value);
}
ClickArg::ClickArg(bool value) : value_(std::make_shared<const Json>(value)) {}
ClickArg::ClickArg(int value) : value_(std::make_shared<const Json>(value)) {}
ClickArg::ClickArg(float value) : value_(std::make_shared<const Json>(value)) {}
ClickArg::ClickArg(double value) : value_(std::make_shared<const Json>(value)) {}
// Without this overload a string literal would convert to bool rather than std::string.
ClickArg::ClickArg(const char* value) : value_(std::make_shared<const Json>(value)) {}
ClickArg::ClickArg(const std::string& value) : value_(std::make_shared<const Json>(value)) {}

const Json& ClickArg::json() const {
  // The result is a reference, so the empty case needs a null value that outlives the call.
  static const Json none;
  return value_ ? *value_ : none;
}

// Returns an empty string on success, otherwise the error text. v is filled in as the checks
// proceed, so after an error it may be partly written.
std::string FieldCodec<ClickBinding>::load(ClickBinding& v, const Json& j, RefResolver& r) {
  if (!j.is_object()) return "expected {\"target\": id, \"component\": type, \"op\": name}";
  // Rejecting other keys makes a misspelt "arg" an error instead of a binding that silently has no
  // argument.
  for (auto& [k, _] : j.items())
    if (k != "target" && k != "component" && k != "op" && k != "arg")
      return "unknown key \"" + k + "\" in a click binding";
  if (!j.contains("target") || !j.contains("component") || !j.contains("op"))
    return "a click binding needs \"target\", \"component\" and \"op\"";
  std::string p = FieldCodec<Handle<SceneObject>>::load(v.target, j["target"], r);
  if (!p.empty()) return p;
  if (!j["component"].is_string() || !j["op"].is_string()) return "\"component\" and \"op\" must be strings";
  v.component = j["component"].get<std::string>();
  v.op = j["op"].get<std::string>();
  const ComponentType* type = ComponentRegistry::find(v.component);
  if (!type) return "unknown component type \"" + v.component + "\"";
  const OpDesc* op = type->op(v.op);
  if (!op) return "component " + v.component + " has no operation \"" + v.op + "\"";
  if (!v.target->getComponent(*type)) return "the target object has no " + v.component;
  v.arg = j.contains("arg") ? ClickArg(j["arg"]) : ClickArg();
  // True when exactly one side has an argument: an empty argType with a value, or a named argType
  // without one. Only presence is compared here, not the value's type.
  if (op->argType.empty() != v.arg.isNull())
    return op->argType.empty() ? "operation \"" + v.op + "\" takes no argument"
                               : "operation \"" + v.op + "\" needs an argument of type " + op->argType;
  return "";
}

void FieldCodec<ClickBinding>::save(const ClickBinding& v, Json& out) {
  Json target;
  FieldCodec<Handle<SceneObject>>::save(v.target, target);
  // Each inner pair starts with a string, so the JSON library builds an object rather than an
  // array.
  out = {{"target", target}, {"component", v.component}, {"op", v.op}};
  if (!v.arg.isNull()) out["arg"] = v.arg.json();
}

HAUL_REGISTER_COMPONENT(Button)
void Button::describe(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
}

void Button::click() {
  if (!interactable) return;
  // Copy: a click may change the bindings or destroy this button.
  std::vector<ClickBinding> bindings = onClick;
  auto listeners = listeners_;
  for (auto& b : bindings) {
    SceneObject* o = b.target.get();
    // A binding that no longer resolves is skipped, and the ones after it still run.
    if (!o) continue;
    const ComponentType* type = ComponentRegistry::find(b.component);
    if (!type) continue;
    Component* c = o->getComponent(*type);
    const OpDesc* op = type->op(b.op);
    if (!c || !op) continue;
    std::string problem = op->call(*c, b.arg.json());
    if (!problem.empty()) log().warn("button " + object().name() + ": " + problem);
  }
  // Handlers run in the order they were added, whatever became of the bindings. One added during
  // this click first runs on the next, as this loop uses the copy.
  for (auto& l : listeners) l();
}

HAUL_REGISTER_COMPONENT(Slider)
void Slider::describe(TypeBuilder<Slider>& t) {
  // The drawing list turns these into a fill share clamped to 0..1: value 2.5 between 0 and 10
  // gives 0.25, and equal limits give 0.
  t.field("value", &Slider::value)
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("fillColor", &Slider::fillColor);
}

// Has no fields to describe, as only its presence on an object matters.
HAUL_REGISTER_COMPONENT(IgnoreGameUI)
void IgnoreGameUI::describe(TypeBuilder<IgnoreGameUI>&) {}

}  // namespace haul
