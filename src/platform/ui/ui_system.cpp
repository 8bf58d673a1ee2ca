// Hit tests, clicks and the interface drawing list.
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/frame/engine.h"
#include "platform/object/scene.h"
#include "platform/render/draw_registry.h"
#include "platform/ui/ui_components.h"

namespace haul {
namespace {

// The interface components of one element, found in one pass over its
// components by exact type (no interface type has subtypes), first of each
// kind as getComponent would find it: a walk looks at every object under
// the canvases, and a dynamic_cast per lookup was most of its cost.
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

// Whether a kept element takes hits (its kinds of components, their flags now).
template <class E>
bool takesHits(const E& e) {
  if (e.button) return true;
  if (e.image && e.image->enabled() && e.image->raycastTarget) return true;
  return e.text && e.text->enabled() && e.text->raycastTarget;
}

bool hasExactly(const SceneObject& o, const ComponentType& type) {
  for (auto& c : o.components())
    if (&c->type() == &type && !c->isPendingDestroy()) return true;
  return false;
}

const SceneObject& rootOf(const SceneObject& o) {
  const Node* n = &o.node();
  while (n->parent()) n = n->parent();
  return n->object();
}

// The newest node change stamp above `node` (0 at a root).
uint64_t newestAbove(const Node& node) {
  uint64_t newest = 0;
  for (const Node* p = node.parent(); p; p = p->parent()) newest = std::max(newest, p->changeStamp());
  return newest;
}

Button* buttonAtOrAbove(SceneObject* o) {
  for (; o; o = o->node().parent() ? &o->node().parent()->object() : nullptr)
    if (auto* b = o->getComponent<Button>()) return b;
  return nullptr;
}

}  // namespace

std::vector<Canvas*> UiSystem::outerCanvasesInOrder() const {
  // Awake canvases of the active scene that are active and not being
  // destroyed, as a scene search would find them, in creation order.
  std::vector<Canvas*> canvases;
  for (const KeptCanvas& k : keptCanvases_) {
    Canvas* c = k.canvas;
    if (k.root && !c->isPendingDestroy() && c->object().activeInHierarchy()) canvases.push_back(c);
  }
  std::sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) {
    if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
    return a->handleGeneration() < b->handleGeneration();  // generations count up: creation order
  });
  // Nested canvases are drawn as part of their outer canvas.
  std::erase_if(canvases, [](Canvas* c) {
    for (Node* p = c->node().parent(); p; p = p->parent())
      if (p->object().getComponent<Canvas>()) return true;
    return false;
  });
  return canvases;
}

bool UiSystem::structureCurrent() const {
  // Gone canvases leave the registry here: with no drawing data made
  // (headless play) the hit tests are the only ones asking, and every scene
  // load leaves its canvases behind.
  auto& registered = engine_.drawRegistry().canvases;
  std::erase_if(registered, [](const Handle<Canvas>& h) { return !h; });
  const Scene* s = engine_.activeScene();
  if (!walked_ || s != keptScene_ || registered.size() != keptCanvases_.size()) return false;
  for (size_t i = 0; i < registered.size(); ++i) {
    const Canvas* c = registered[i].get();
    const KeptCanvas& k = keptCanvases_[i];
    if (c != k.canvas || c->sortOrder != k.sortOrder) return false;
    if (!k.root) {
      if (&c->scene() == s) return false;
      continue;
    }
    // Whatever changed under the root raised its stamp; a move of the
    // canvas's tree under another root gives it another root.
    const SceneObject& root = rootOf(c->object());
    if (&root != k.root || root.structureStamp() != k.rootStamp) return false;
  }
  return true;
}

void UiSystem::walkStructure() const {
  const Scene* s = engine_.activeScene();
  keptScene_ = s;
  keptCanvases_.clear();
  for (const Handle<Canvas>& h : engine_.drawRegistry().canvases) {
    Canvas* c = h.get();
    const bool here = s && &c->scene() == s;
    const SceneObject* root = here ? &rootOf(c->object()) : nullptr;
    keptCanvases_.push_back({c, c->sortOrder, root, root ? root->structureStamp() : 0});
  }
  elements_.clear();
  chain_.clear();
  chainParent_.clear();
  itemCount_ = 0;
  const UiTypes types;
  auto walk = [&](auto& self, SceneObject& o, int32_t parent) -> void {
    if (!o.activeInHierarchy() || o.isPendingDestroy()) return;
    const auto at = static_cast<int32_t>(chain_.size());
    chain_.push_back(&o.node());
    chainParent_.push_back(parent);
    const UiParts parts = partsOf(o, types);
    if (parts.rect) {
      Element e;
      e.object = &o;
      e.rect = parts.rect;
      e.button = parts.button;
      e.image = parts.image;
      e.slider = parts.slider;
      e.text = parts.text;
      e.chain = static_cast<uint32_t>(at);
      e.firstItem = itemCount_;
      e.drawsImage = e.image && e.image->enabled();
      e.drawsSlider = e.slider && e.slider->enabled();
      e.drawsText = e.text && e.text->enabled();
      itemCount_ += static_cast<uint32_t>(e.drawsImage) + static_cast<uint32_t>(e.drawsSlider) +
                    static_cast<uint32_t>(e.drawsText);
      elements_.push_back(e);
    }
    for (Node* ch : o.node().children()) self(self, ch->object(), at);
  };
  for (Canvas* canvas : outerCanvasesInOrder()) walk(walk, canvas->object(), -1);
  chainNewest_.assign(chain_.size(), 0);
  walked_ = true;
  ++walks_;
}

void UiSystem::refreshStructure() const {
  if (!structureCurrent()) walkStructure();
}

std::vector<SceneObject*> UiSystem::raycastAll(Vec2 p) const {
  refreshStructure();
  updateRects();
  std::vector<SceneObject*> hits;
  for (const Element& e : elements_)
    if (takesHits(e) && e.contains(p)) hits.push_back(e.object);
  std::reverse(hits.begin(), hits.end());
  return hits;
}

bool UiSystem::anyHitWithout(Vec2 p, const ComponentType& marker) const {
  // Whether any element is hit does not depend on the order: out at the
  // first unmarked hit (the idle road asks this every frame while the cars
  // are sped up).
  refreshStructure();
  updateRects();
  for (const Element& e : elements_)
    if (takesHits(e) && e.contains(p) && !hasExactly(*e.object, marker)) return true;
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

void UiSystem::updateRects() const {
  const uint64_t now = Node::lastChangeStamp();
  const bool anyMoved = now != rectsNodeStamp_;
  rectsNodeStamp_ = now;
  // The newest node change on each walked object's chain, parents first
  // (nothing to look at when no node anywhere changed since the last look).
  if (anyMoved)
    for (size_t i = 0, n = chain_.size(); i < n; ++i) {
      const int32_t up = chainParent_[i];
      const uint64_t above = up < 0 ? newestAbove(*chain_[i]) : chainNewest_[static_cast<size_t>(up)];
      chainNewest_[i] = std::max(above, chain_[i]->changeStamp());
    }
  for (Element& e : elements_) {
    const RectNode& r = *e.rect;
    if (e.poseStamp != 0 && chainNewest_[e.chain] <= e.poseStamp && r.width == e.width && r.height == e.height)
      continue;
    // The same arithmetic as RectNode::screenRect, so hits match contains().
    r.screenRect(e.x, e.y, e.w, e.h);
    e.width = r.width;
    e.height = r.height;
    e.scaleY = e.object->node().lossyScale().y;
    e.poseStamp = now;
  }
}

void UiSystem::buildList(UiList& out) const {
  refreshStructure();
  updateRects();
  std::vector<UiItem>& items = out.items;
  // A list last written from this walk holds every item in its place: only
  // what can change without a walk (rectangles and contents) is written
  // again. Otherwise each item is written whole (over last frame's in place,
  // so label strings keep their storage).
  const bool whole = written_ != &out || writtenWalk_ != walks_ || items.size() != itemCount_;
  items.resize(itemCount_);
  written_ = &out;
  writtenWalk_ = walks_;
  for (const Element& e : elements_) {
    const bool dimmed = e.button && !e.button->interactable;
    UiItem* item = items.data() + e.firstItem;
    auto place = [&](UiItem& i, UiKind kind) {
      if (whole) {
        const UiItem fresh;
        i.kind = kind;
        i.color = fresh.color;
        i.text.clear();
        i.fontSize = fresh.fontSize;
        i.align = fresh.align;
        i.value = fresh.value;
        i.fillColor = fresh.fillColor;
        i.dimmed = fresh.dimmed;
        i.round = fresh.round;
      }
      i.x = e.x;
      i.y = e.y;
      i.w = e.w;
      i.h = e.h;
    };
    if (e.drawsImage) {
      UiItem& i = *item++;
      place(i, UiKind::Image);
      i.color = e.image->color;
      i.round = e.image->round;
      i.dimmed = dimmed;
    }
    if (e.drawsSlider) {
      UiItem& i = *item++;
      place(i, UiKind::Slider);
      const Slider& sl = *e.slider;
      float range = sl.maxValue - sl.minValue;
      i.value = range != 0 ? clamp01((sl.value - sl.minValue) / range) : 0;
      i.color = Color{0.15f, 0.15f, 0.18f, 0.85f};
      i.fillColor = sl.fillColor;
    }
    if (e.drawsText) {
      UiItem& i = *item++;
      place(i, UiKind::Text);
      const Text& txt = *e.text;
      if (i.text != txt.text) i.text = txt.text;
      i.color = txt.color;
      i.fontSize = txt.fontSize * e.scaleY;
      i.align = txt.align;
      i.dimmed = dimmed;
    }
  }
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
