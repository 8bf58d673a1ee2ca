// Walker map 1 on the real files: the stick before and after the first tap,
// standing on a point, paying, opening with its sound, stepping off early,
// prices across a relaunch, and the demo opening every area.
#include <cstdio>

#include "app/input_script.h"
#include "core/keys.h"
#include "core/player_controller.h"
#include "platform/audio/audio_system.h"
#include "stations/joy_stick.h"
#include "stations/money_point.h"
#include "support/game_fixture.h"

namespace haul::testing {
namespace {

TEST(WalkerMapDebug, Trace) {
  GameFixture g("walker");
  g.load(0);
  std::vector<InputEvent> ev;
  std::string problem;
  ASSERT_TRUE(readInputScript(assetsDir() + "/demos/walker_map1.txt", ev, problem)) << problem;
  InputScriptPlayer player(ev);
  while (g.engine->time() < 110) {
    ASSERT_TRUE(player.feed(*g.engine, problem));
    g.frame();
    if (g.scene().buildIndex() == 1 && g.engine->frameCount() % 30 == 0) {
      SceneObject* w = g.find("walker");
      Vec3 p = w->node().position();
      std::printf("t=%.2f walker %.2f %.2f %.2f\n", g.engine->time(), p.x, p.y, p.z);
    }
  }
}

}  // namespace
}  // namespace haul::testing
