// Hit tests, clicks and the interface drawing list.
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/render/draw_registry.h"
#include "platform/ui/ui_components.h"

namespace haul {
namespace {

template <class Fn>
void walk(SceneObject& o, Fn& fn) {
  if (!o.activeInHierarchy() || o.isPendingDestroy()) return;
  fn(o);
  for (Node* ch : o.node().children()) walk(ch->object(), fn);
}

// The interface components of one element, found in one pass over its
// components by exact type (no interface type has subtypes), first of each
// kind as getComponent would find it. The drawing list is built every
// frame, and a dynamic_cast per lookup was most of its cost.
struct UiParts {
  RectNode* rect = nullptr;
  Button* button = nullptr;
  Image* image = nullptr;
  Slider* slider = nullptr;
  Text* text = nullptr;
};

struct UiTypes {
  const ComponentType* rect = &RectNode::staticType();
  const ComponentType* button = &Button::staticType();
  const ComponentType* image = &Image::staticType();
  const ComponentType* slider = &Slider::staticType();
  const ComponentType* text = &Text::staticType();
};

template <class T>
void takeFirst(T*& slot, Component& c) {
  if (!slot) slot = static_cast<T*>(&c);
}

UiParts partsOf(const SceneObject& o, const UiTypes& types) {
  UiParts p;
  for (auto& c : o.components()) {
    if (c->isPendingDestroy()) continue;
    const ComponentType* t = &c->type();
    if (t == types.rect)
      takeFirst(p.rect, *c);
    else if (t == types.button)
      takeFirst(p.button, *c);
    else if (t == types.image)
      takeFirst(p.image, *c);
    else if (t == types.slider)
      takeFirst(p.slider, *c);
    else if (t == types.text)
      takeFirst(p.text, *c);
  }
  return p;
}

// The element's rectangle when it takes hits, else nullptr.
RectNode* hitRect(const UiParts& p) {
  if (!p.rect) return nullptr;
  if (p.button) return p.rect;
  if (p.image && p.image->enabled() && p.image->raycastTarget) return p.rect;
  if (p.text && p.text->enabled() && p.text->raycastTarget) return p.rect;
  return nullptr;
}

Button* buttonAtOrAbove(SceneObject* o) {
  for (; o; o = o->node().parent() ? &o->node().parent()->object() : nullptr)
    if (auto* b = o->getComponent<Button>()) return b;
  return nullptr;
}

}  // namespace

std::vector<SceneObject*> UiSystem::canvasesInOrder() const {
  std::vector<SceneObject*> out;
  Scene* s = engine_.activeScene();
  if (!s) return out;
  // Awake canvases of the active scene that are active and not being
  // destroyed, as a scene search would find them, in creation order.
  auto& registered = engine_.drawRegistry().canvases;
  std::erase_if(registered, [](const Handle<Canvas>& h) { return !h; });
  std::vector<Canvas*> canvases;
  for (const Handle<Canvas>& h : registered) {
    Canvas* c = h.get();
    if (&c->scene() == s && !c->isPendingDestroy() && c->object().activeInHierarchy()) canvases.push_back(c);
  }
  std::sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) {
    if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
    return a->handleGeneration() < b->handleGeneration();  // generations count up: creation order
  });
  for (Canvas* c : canvases) {
    // Nested canvases are drawn as part of their outer canvas.
    bool nested = false;
    for (Node* p = c->node().parent(); p; p = p->parent())
      if (p->object().getComponent<Canvas>()) nested = true;
    if (!nested) out.push_back(&c->object());
  }
  return out;
}

std::vector<SceneObject*> UiSystem::raycastAll(Vec2 p) const {
  std::vector<SceneObject*> hits;
  // Games ask on every frame with a touch (is the finger over the
  // interface?): components are matched by exact type, as for drawing.
  const UiTypes types;
  auto visit = [&](SceneObject& o) {
    if (RectNode* rect = hitRect(partsOf(o, types)); rect && rect->contains(p)) hits.push_back(&o);
  };
  for (SceneObject* canvas : canvasesInOrder()) walk(*canvas, visit);
  std::reverse(hits.begin(), hits.end());
  return hits;
}

bool UiSystem::anyHitWithout(Vec2 p, const ComponentType& marker) const {
  // One pass over each element's components by exact type, the rectangle
  // (which walks the parent chain) tested last, and out at the first hit:
  // the idle road asks this every frame while the cars are sped up.
  const UiTypes types;
  auto test = [&](const SceneObject& o) {
    UiParts parts;
    bool marked = false;
    for (auto& c : o.components()) {
      if (c->isPendingDestroy()) continue;
      const ComponentType* t = &c->type();
      if (t == &marker)
        marked = true;
      else if (t == types.rect)
        takeFirst(parts.rect, *c);
      else if (t == types.button)
        takeFirst(parts.button, *c);
      else if (t == types.image)
        takeFirst(parts.image, *c);
      else if (t == types.text)
        takeFirst(parts.text, *c);
    }
    if (marked || !parts.rect) return false;
    bool target = parts.button || (parts.image && parts.image->enabled() && parts.image->raycastTarget) ||
                  (parts.text && parts.text->enabled() && parts.text->raycastTarget);
    return target && parts.rect->contains(p);
  };
  auto walkUntil = [&](auto& self, const SceneObject& o) -> bool {
    if (!o.activeInHierarchy() || o.isPendingDestroy()) return false;
    if (test(o)) return true;
    for (Node* ch : o.node().children())
      if (self(self, ch->object())) return true;
    return false;
  };
  // Whether any element is hit does not depend on the canvases' order: the
  // outer canvases canvasesInOrder() would list are walked as registered,
  // with no sorted list made on every ask.
  const Scene* s = engine_.activeScene();
  if (!s) return false;
  // Gone canvases leave the registry here too: with no drawing data made
  // (headless play), nothing else asks for the list, and every scene load
  // leaves its canvases behind.
  auto& registered = engine_.drawRegistry().canvases;
  std::erase_if(registered, [](const Handle<Canvas>& h) { return !h; });
  for (const Handle<Canvas>& h : registered) {
    const Canvas* c = h.get();
    if (&c->scene() != s || c->isPendingDestroy()) continue;
    bool nested = false;
    for (const Node* up = c->node().parent(); up && !nested; up = up->parent())
      nested = up->object().getComponent<Canvas>() != nullptr;
    if (!nested && walkUntil(walkUntil, c->object())) return true;
  }
  return false;
}

void UiSystem::processInput() {
  Input& in = engine_.input();
  if (in.touchCount() == 0) return;
  const Touch& t = in.getTouch(0);
  if (t.phase == TouchPhase::Began) {
    auto hits = raycastAll(t.position);
    Button* b = hits.empty() ? nullptr : buttonAtOrAbove(hits.front());
    pressedSlot_ = b ? b->handleSlot() : 0;
    pressedGen_ = b ? b->handleGeneration() : 0;
  }
  if (t.phase == TouchPhase::Ended) {
    auto* pressed = static_cast<Button*>(pressedGen_ ? Object::resolve(pressedSlot_, pressedGen_) : nullptr);
    pressedSlot_ = pressedGen_ = 0;
    if (!pressed) return;
    auto hits = raycastAll(t.position);
    Button* b = hits.empty() ? nullptr : buttonAtOrAbove(hits.front());
    if (b == pressed && b->isActiveAndEnabled() && b->interactable) b->click();
  }
}

void UiSystem::buildList(UiList& out) const {
  // Items are written over last frame's in place: most frames draw the same
  // elements, so their label strings keep their storage instead of being
  // freed and copied anew.
  std::vector<UiItem>& items = out.items;
  size_t used = 0;
  auto next = [&](const UiItem& base) -> UiItem& {
    if (used == items.size()) items.emplace_back();
    UiItem& slot = items[used++];
    slot.kind = base.kind;
    slot.x = base.x;
    slot.y = base.y;
    slot.w = base.w;
    slot.h = base.h;
    slot.color = base.color;
    slot.text.clear();
    slot.fontSize = base.fontSize;
    slot.align = base.align;
    slot.value = base.value;
    slot.fillColor = base.fillColor;
    slot.dimmed = base.dimmed;
    slot.round = base.round;
    return slot;
  };
  const UiTypes types;
  auto visit = [&](SceneObject& o) {
    const UiParts parts = partsOf(o, types);
    RectNode* rect = parts.rect;
    if (!rect) return;
    UiItem item;
    rect->screenRect(item.x, item.y, item.w, item.h);
    Button* button = parts.button;
    bool dimmed = button && !button->interactable;
    if (Image* img = parts.image; img && img->enabled()) {
      UiItem& i = next(item);
      i.kind = UiKind::Image;
      i.color = img->color;
      i.round = img->round;
      i.dimmed = dimmed;
    }
    if (Slider* sl = parts.slider; sl && sl->enabled()) {
      UiItem& s = next(item);
      s.kind = UiKind::Slider;
      float range = sl->maxValue - sl->minValue;
      s.value = range != 0 ? clamp01((sl->value - sl->minValue) / range) : 0;
      s.color = Color{0.15f, 0.15f, 0.18f, 0.85f};
      s.fillColor = sl->fillColor;
    }
    if (Text* txt = parts.text; txt && txt->enabled()) {
      UiItem& t = next(item);
      t.kind = UiKind::Text;
      t.text = txt->text;
      t.color = txt->color;
      t.fontSize = txt->fontSize * o.node().lossyScale().y;
      t.align = txt->align;
      t.dimmed = dimmed;
    }
  };
  for (SceneObject* canvas : canvasesInOrder()) walk(*canvas, visit);
  items.resize(used);
}

bool UiSystem::elementCentre(const std::string& idOrName, Vec2& centre) const {
  Scene* s = engine_.activeScene();
  if (!s) return false;
  SceneObject* o = s->findByFileId(idOrName);
  if (!o || !o->activeInHierarchy()) o = s->findByName(idOrName);
  if (!o || !o->getComponent<RectNode>()) return false;
  Vec3 p = o->node().position();
  centre = {p.x, p.y};
  return true;
}

}  // namespace haul
