// Counts launches; the first one grants the starting balance.
#include "core/set_tallykeep.h"
#include "core/saturating.h"

#include "platform/store/store.h"
#include "platform/util/log.h"

namespace haul {

HAUL_REGISTER_COMPONENT(SetTallykeep)
void SetTallykeep::describe(TypeBuilder<SetTallykeep>& t) { t.field("launchCount", &SetTallykeep::launchCount); }

void SetTallykeep::start() {
  if (store().getInt("isRated") != 0) return;
  int n = saturatingAdd(store().getInt("TimesLaunched", 0), 1);
  launchCount = n;
  store().setInt("TimesLaunched", n);
  log().debug("Review launched " + std::to_string(n) + " times");
  if (n == 1) startRoutine(grantStartingMoney());
}

Routine SetTallykeep::grantStartingMoney() {
  store().setInt("Money", 1200);
  store().setInt("NewTruck01", 1000);
  store().setInt("NewTruck02", 1000);
  store().setInt("NewTruck03", 1000);
  co_await NextFrame{};
}

}  // namespace haul
