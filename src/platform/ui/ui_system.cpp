// Hit tests, clicks and the interface drawing list.
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <functional>

#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/render/draw_registry.h"
#include "platform/ui/ui_components.h"

namespace haul {
namespace {

bool isHitTarget(const SceneObject& o) {
  if (!o.getComponent<RectNode>()) return false;
  if (o.getComponent<Button>()) return true;
  if (auto* i = o.getComponent<Image>(); i && i->enabled() && i->raycastTarget) return true;
  if (auto* t = o.getComponent<Text>(); t && t->enabled() && t->raycastTarget) return true;
  return false;
}

void walk(SceneObject& o, const std::function<void(SceneObject&)>& fn) {
  if (!o.activeInHierarchy() || o.isPendingDestroy()) return;
  fn(o);
  for (Node* ch : o.node().children()) walk(ch->object(), fn);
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
  for (SceneObject* canvas : canvasesInOrder())
    walk(*canvas, [&](SceneObject& o) {
      if (isHitTarget(o) && o.getComponent<RectNode>()->contains(p)) hits.push_back(&o);
    });
  std::reverse(hits.begin(), hits.end());
  return hits;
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
  out.clear();
  for (SceneObject* canvas : canvasesInOrder())
    walk(*canvas, [&](SceneObject& o) {
      auto* rect = o.getComponent<RectNode>();
      if (!rect) return;
      UiItem item;
      rect->screenRect(item.x, item.y, item.w, item.h);
      auto* button = o.getComponent<Button>();
      bool dimmed = button && !button->interactable;
      if (auto* img = o.getComponent<Image>(); img && img->enabled()) {
        item.kind = UiKind::Image;
        item.color = img->color;
        item.round = img->round;
        item.dimmed = dimmed;
        out.items.push_back(item);
      }
      if (auto* sl = o.getComponent<Slider>(); sl && sl->enabled()) {
        UiItem s = item;
        s.kind = UiKind::Slider;
        float range = sl->maxValue - sl->minValue;
        s.value = range != 0 ? clamp01((sl->value - sl->minValue) / range) : 0;
        s.color = Color{0.15f, 0.15f, 0.18f, 0.85f};
        s.fillColor = sl->fillColor;
        out.items.push_back(s);
      }
      if (auto* txt = o.getComponent<Text>(); txt && txt->enabled()) {
        UiItem t = item;
        t.kind = UiKind::Text;
        t.text = txt->text;
        t.color = txt->color;
        t.fontSize = txt->fontSize * o.node().lossyScale().y;
        t.align = txt->align;
        t.dimmed = dimmed;
        out.items.push_back(t);
      }
    });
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
