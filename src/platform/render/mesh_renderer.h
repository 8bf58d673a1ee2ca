// Draws a unit mesh at its object's node, scaled by `size` and moved by
// `centre` in the node's local space, in the renderer's own material colour.
#pragma once

#include "platform/object/component_type.h"
#include "platform/render/render_list.h"

namespace haul {

class MeshRenderer : public Component {
  HAUL_COMPONENT(MeshRenderer)
 public:
  MeshKind mesh = MeshKind::Box;
  Vec3 size = Vec3::one();
  Vec3 centre;
  // The renderer's own material colour (each renderer has its own instance).
  Color color = Color::white();
  Mat4 worldMatrix() const;
  // The same, given the world matrix of the node's parent (identity for a
  // root): renderers that share a parent, like the boxes of a stack, share
  // its matrix.
  Mat4 worldMatrixUnder(const Mat4& parentWorld) const;
  void onEnable() override;
  void onDisable() override;
  long drawSlot = -1;  // place in the engine's draw registry

  // Whether the world matrix in this renderer's drawing item is still right:
  // most renderers (scenery) never move, so it is recomputed only when the
  // node, one of its parents, `size` or `centre` changed since it was stored.
  bool drawMatrixCurrent() const {
    if (!hasDrawMatrix_ || !(size == drawSize_) || !(centre == drawCentre_)) return false;
    for (const Node* n = &node(); n; n = n->parent())
      if (n->changeStamp() > drawStamp_) return false;
    return true;
  }
  // Notes that the drawing item now holds the current world matrix.
  void markDrawMatrixStored() {
    drawSize_ = size;
    drawCentre_ = centre;
    drawStamp_ = Node::lastChangeStamp();
    hasDrawMatrix_ = true;
  }

 private:
  Vec3 drawSize_, drawCentre_;
  uint64_t drawStamp_ = 0;  // Node::lastChangeStamp() when stored
  bool hasDrawMatrix_ = false;
};

// A text label placed in the 3D scene (radar signs, prices).
class WorldText : public Component {
  HAUL_COMPONENT(WorldText)
 public:
  std::string text;
  Color color = Color::white();
  float size = 1;
  void onEnable() override;
  void onDisable() override;
  long drawSlot = -1;
};

}  // namespace haul
