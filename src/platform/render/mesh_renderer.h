// Draws a unit mesh at its object's node, scaled by `size` and moved by
// `centre` in the node's local space, in the renderer's own material colour.
#pragma once

#include "platform/object/component_type.h"
#include "platform/render/render_list.h"

namespace haul {

class MeshRenderer : public Component {
  HAUL_COMPONENT(MeshRenderer)
 public:
  MeshKind mesh() const { return mesh_; }
  Vec3 size() const { return size_; }
  Vec3 centre() const { return centre_; }
  // The renderer's own material colour (each renderer has its own instance).
  Color color() const { return color_; }
  // Each setter tells the engine's draw list, which keeps this renderer's
  // drawing item from frame to frame and works it out again only when told
  // (or when a node on its chain moved).
  void setMesh(MeshKind mesh);
  void setSize(Vec3 size);
  void setCentre(Vec3 centre);
  void setColor(Color color);
  Mat4 worldMatrix() const;
  void onEnable() override;
  void onDisable() override;
  // Place in the engine's draw registry, beside this renderer's drawing item
  // and what its kept world matrix was computed from (MeshDrawList).
  long drawSlot = -1;

 private:
  void drawingChanged();
  MeshKind mesh_ = MeshKind::Box;
  Vec3 size_ = Vec3::one();
  Vec3 centre_;
  Color color_ = Color::white();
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
