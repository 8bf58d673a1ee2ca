// Counts launches; the first one grants the starting balance.
#include "core/set_tallykeep.h"

#include "core/keys.h"
#include "core/saturating.h"
#include "platform/store/store.h"
#include "platform/util/log.h"

namespace haul {

// On start, raises the stored launch count by one and, when the result is exactly 1, writes the
// opening balance from a routine. A nonzero isRated entry ends start before the count is touched.
HAUL_REGISTER_COMPONENT(SetTallykeep)
void SetTallykeep::describe(TypeBuilder<SetTallykeep>& t) {
  t.field("launchCount", &SetTallykeep::launchCount);
}

void SetTallykeep::start() {
  if (store().getInt(keys::isRated) != 0) return;
  // A missing entry reads as 0, so the first launch yields n = 1.
  int n = saturatingAdd(store().getInt(keys::TimesLaunched, 0), 1);
  launchCount = n;
  store().setInt(keys::TimesLaunched, n);
  log().debug("Review launched " + std::to_string(n) + " times");
  if (n == 1) startRoutine(grantStartingMoney());
}

Routine SetTallykeep::grantStartingMoney() {
  // These calls set values rather than add to them, so any earlier entry is replaced.
  store().setInt(keys::Money, 1200);
  store().setInt(keys::NewTruck[0], 1000);
  store().setInt(keys::NewTruck[1], 1000);
  store().setInt(keys::NewTruck[2], 1000);
  co_await NextFrame{};
}

}  // namespace haul
