// The inspector keeps its own clicks: a press over one of its windows never
// reaches the game, even before ImGui has noticed the mouse is there.
#include "app/desktop/overlay_gate.h"

#include <gtest/gtest.h>

namespace haul {
namespace {

TEST(OverlayGate, PressesOverTheInspectorAreItsOwnWhateverImGuiLastWorkedOut) {
  OverlayGate gate;
  gate.setRects({{8, 8, 330, 420}, {346, 8, 260, 360}});
  struct Case {
    float x, y;
    bool imguiClaims, taken;
  };
  for (Case c : {Case{20, 20, false, true},                               // over the scene window, ImGui not told yet
                 Case{400, 100, false, true},                             // over the store window
                 Case{20, 20, true, true}, Case{300, 800, false, false},  // the game's own screen
                 Case{300, 800, true, true},                              // ImGui holds the mouse (a drag, a popup)
                 Case{338, 10, false, false}}) {                          // the gap between the windows
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " imgui " << c.imguiClaims);
    EXPECT_EQ(gate.press(c.x, c.y, c.imguiClaims), c.taken);
    gate.release();
  }
}

TEST(OverlayGate, ADragThatBeganOnTheInspectorStaysItsOwnUntilReleased) {
  OverlayGate gate;
  gate.setRects({{8, 8, 330, 420}});
  ASSERT_TRUE(gate.press(100, 100, false));
  EXPECT_TRUE(gate.move(false)) << "dragging a slider out over the game";
  gate.release();
  EXPECT_FALSE(gate.move(false));
  EXPECT_FALSE(gate.press(500, 900, false));
  EXPECT_FALSE(gate.move(false));
}

TEST(OverlayGate, AClosedInspectorTakesNothing) {
  OverlayGate gate;
  gate.setRects({{8, 8, 330, 420}});
  gate.setRects({});
  EXPECT_FALSE(gate.press(20, 20, false));
}

}  // namespace
}  // namespace haul
