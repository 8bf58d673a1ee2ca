// The interface system: hit tests, button clicks and the drawing list.
//
// Hit test: every element under a screen point (not only the top one),
// topmost first. An element is an active object with a RectNode and an
// Image or Text that is a raycast target, or a Button. Clicks: a button is
// clicked when the first touch ends over the same button it began on (the
// nearest Button at or above the topmost hit), and the button accepts taps.
//
// The elements under the canvases are walked once and kept while nothing in
// the structure of the canvases' trees changes (SceneObject structure
// stamps): hit tests and the drawing list go through the kept elements, and
// the drawing list rewrites an element's rectangle only when a node on its
// chain moved or its size changed. Contents (texts, colours, values, the
// accept-taps flag) are plain fields and are read every time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/render/render_list.h"

namespace haul {

class Engine;
class Scene;
class SceneObject;
class Node;
class Canvas;
class RectNode;
class Button;
class Image;
class Slider;
class Text;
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
  // One walked element: an active object under an outer canvas with a
  // RectNode, and its interface components (first of each kind, null when
  // absent), in drawing order.
  struct Element {
    SceneObject* object = nullptr;
    RectNode* rect = nullptr;
    Button* button = nullptr;
    Image* image = nullptr;
    Slider* slider = nullptr;
    Text* text = nullptr;
    uint32_t chain = 0;      // the object's place in chain_
    uint32_t firstItem = 0;  // its first drawing item
    // Which items it draws (enabled image, slider, text), as last walked.
    bool drawsImage = false, drawsSlider = false, drawsText = false;
    // The screen rectangle and the text's scale as last worked out, and what
    // they came from: the node change counter then, and the rectangle's size.
    uint64_t poseStamp = 0;
    float width = 0, height = 0;
    float x = 0, y = 0, w = 0, h = 0, scaleY = 1;
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  };
  // A registered canvas as the structure was walked: its outer root and the
  // root's structure stamp then (root null for other scenes' canvases).
  struct KeptCanvas {
    Canvas* canvas;
    int sortOrder;
    const SceneObject* root;
    uint64_t rootStamp;
  };
  // Walks the canvases again when anything in their trees' structure (or
  // the set of canvases, their order, the active scene) changed since the
  // last walk; otherwise keeps the elements as they are.
  void refreshStructure() const;
  bool structureCurrent() const;
  void walkStructure() const;
  std::vector<Canvas*> outerCanvasesInOrder() const;
  // Brings every element's kept rectangle up to date with its node.
  void updateRects() const;

  Engine& engine_;
  uint32_t pressedSlot_ = 0, pressedGen_ = 0;

  mutable const Scene* keptScene_ = nullptr;
  mutable std::vector<KeptCanvas> keptCanvases_;
  mutable std::vector<Element> elements_;
  // Every walked object's node (elements and the objects between them), its
  // parent's place here (-1 at an outer canvas) and the newest node change
  // stamp on its chain, worked out once per list for all its descendants.
  mutable std::vector<const Node*> chain_;
  mutable std::vector<int32_t> chainParent_;
  mutable std::vector<uint64_t> chainNewest_;
  mutable uint32_t itemCount_ = 0;
  mutable bool walked_ = false;
  // Counts walks, so a list written from an older walk is rewritten whole.
  mutable uint64_t walks_ = 0;
  mutable const UiList* written_ = nullptr;
  mutable uint64_t writtenWalk_ = 0;
  mutable uint64_t rectsNodeStamp_ = 0;  // the node change counter when rectangles were last brought up to date
};

}  // namespace haul
