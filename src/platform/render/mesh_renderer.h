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
  void onEnable() override;
  void onDisable() override;
  // Place in the engine's draw registry, beside this renderer's drawing item
  // and what its kept world matrix was computed from (MeshDrawList).
  long drawSlot = -1;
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
