// The list of the platform's component types.
#include "platform/register_platform.h"

#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/camera/virtual_camera.h"
#include "platform/particles/particle_emitter.h"
#include "platform/path/road_path.h"
#include "platform/physics/register_physics.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/joystick.h"
#include "platform/ui/ui_components.h"

namespace haul {

// Calls staticType() on each of the platform's interface, camera, rendering, animation, audio,
// path and particle components, discarding what it returns, and ends by handing over to
// registerPhysicsComponents. Physics types are therefore listed there and not here, while any
// other new platform component needs its own line.
void registerPlatformComponents() {
  Canvas::staticType();
  RectNode::staticType();
  Text::staticType();
  Image::staticType();
  Button::staticType();
  Slider::staticType();
  IgnoreGameUI::staticType();
  DynamicJoystick::staticType();
  VirtualCamera::staticType();
  Camera::staticType();
  MeshRenderer::staticType();
  WorldText::staticType();
  Animator::staticType();
  AudioSource::staticType();
  RoadPath::staticType();
  ParticleEmitter::staticType();
  registerPhysicsComponents();
}

}  // namespace haul
