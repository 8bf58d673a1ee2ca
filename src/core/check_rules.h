// Sentences and small tests shared by the load-time rules of the game's
// component types (see CheckContext): a reference that must be set, a
// reference to an object that lacks the component it is used for, and a
// list whose first entries are indexed.
//
// A prefab file on its own may leave the references that each scene fills in
// through overrides (the truck's stack, a spawner's car templates); those are
// due once the prefab sits in a scene, where its components are checked
// again. Rules about them test inScene() first.
#pragma once

#include <string>
#include <vector>

#include "core/path_follower.h"
#include "core/player_controller.h"
#include "platform/object/component_type.h"
#include "platform/object/scene.h"
#include "platform/ui/ui_components.h"

namespace haul::checks {

// Whether the component sits in a scene rather than in a prefab file alone.
inline bool inScene(const CheckContext& ctx) {
  return !ctx.scene().isTemplateScene();
}

// How an object is named in a sentence: its id in the file, else its name.
inline std::string objectName(const SceneObject& o) {
  return "\"" + (o.fileId().empty() ? o.name() : o.fileId()) + "\"";
}

// A reference that must be set; `role` says what it is used for.
template <class H>
bool required(CheckContext& ctx, const std::string& field, const H& ref, const std::string& role) {
  if (ref) return true;
  ctx.problem(field, "is not set; it must name " + role);
  return false;
}

// A set object reference must carry a C (the component it is used through).
template <class C>
bool carries(CheckContext& ctx, const std::string& field, const Handle<SceneObject>& ref) {
  const SceneObject* o = ref.get();
  if (!o || o->getComponent<C>()) return true;
  ctx.problem(field, "object " + objectName(*o) + " has no " + C::staticType().name);
  return false;
}

// Both: set, and carrying a C.
template <class C>
bool requiredWith(CheckContext& ctx, const std::string& field, const Handle<SceneObject>& ref,
                  const std::string& role) {
  return required(ctx, field, ref, role) && carries<C>(ctx, field, ref);
}

// The component's own object must carry a C, which it takes on its first frame.
template <class C>
void ownObjectCarries(const Component& c, CheckContext& ctx, const std::string& why) {
  if (!c.getComponent<C>()) ctx.problem("", "its object needs a " + C::staticType().name + " (" + why + ")");
}

// A list of which entries 0..n-1 are used: at least n entries, each set.
// Entries past n are not read and may be anything. Returns whether it holds.
template <class E>
bool firstEntries(CheckContext& ctx, const std::string& field, const std::vector<Handle<E>>& list, size_t n,
                  const std::string& what) {
  if (list.size() < n) {
    ctx.problem(field, "has " + std::to_string(list.size()) + (list.size() == 1 ? " entry" : " entries") +
                           "; it needs " + std::to_string(n) + " " + what);
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < n; ++i)
    if (!list[i]) {
      ctx.problem(field + "/" + std::to_string(i),
                  "is missing; entries 0 to " + std::to_string(n - 1) + " are all used (" + what + ")");
      ok = false;
    }
  return ok;
}

// Every entry of a list that is read as a whole must be set.
template <class E>
bool noEmptyEntries(CheckContext& ctx, const std::string& field, const std::vector<Handle<E>>& list) {
  bool ok = true;
  for (size_t i = 0; i < list.size(); ++i)
    if (!list[i]) {
      ctx.problem(field + "/" + std::to_string(i), "is missing (an entry that names nothing)");
      ok = false;
    }
  return ok;
}

// The scene's truck: the PlayerController beside a PathFollower (the idle
// road's controller has none); nullptr when the scene has no truck.
inline const PlayerController* truckIn(const Scene& scene) {
  for (const auto& o : scene.objects())
    if (const auto* p = o->getComponent<PlayerController>(); p && o->getComponent<PathFollower>()) return p;
  return nullptr;
}

// Whether a button of the scene (shown or hidden) binds operation `op` of a
// component on `target`.
inline bool boundToButton(const Scene& scene, const SceneObject& target, const std::string& op) {
  for (const auto& o : scene.objects())
    for (const auto& c : o->components())
      if (const auto* b = dynamic_cast<const Button*>(c.get()))
        for (const ClickBinding& click : b->onClick)
          if (click.target.get() == &target && click.op == op) return true;
  return false;
}

}  // namespace haul::checks
