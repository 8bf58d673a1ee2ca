// Described without the JSON library: the builder must not need it.
#include "platform/object/every_field_kind.h"

#ifdef INCLUDE_NLOHMANN_JSON_HPP_
#error "the component builder pulled in nlohmann/json.hpp"
#endif

namespace haul::testing {

HAUL_REGISTER_COMPONENT(EveryFieldKind)
void EveryFieldKind::describe(TypeBuilder<EveryFieldKind>& t) {
  // The strings are the keys that staticType().field() and op() are asked for. The names of mode
  // stand in enumerator order, Idle 0, Run 1, Stop 2, so a changed order would save Run under
  // another name; pokes and lastArg are left out and change through the two ops.
  t.field("count", &EveryFieldKind::count)
      .field("speed", &EveryFieldKind::speed)
      .field("on", &EveryFieldKind::on)
      .field("label", &EveryFieldKind::label)
      .field("offset", &EveryFieldKind::offset)
      .field("tint", &EveryFieldKind::tint)
      .enumField("mode", &EveryFieldKind::mode, {"Idle", "Run", "Stop"})
      .field("target", &EveryFieldKind::target)
      .field("peer", &EveryFieldKind::peer)
      .field("steps", &EveryFieldKind::steps)
      .field("targets", &EveryFieldKind::targets)
      .op("poke", &EveryFieldKind::poke)
      .op("setArg", &EveryFieldKind::setArg);
}

}  // namespace haul::testing
