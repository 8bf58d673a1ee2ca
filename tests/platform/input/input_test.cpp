// Input: the first touch's phases, position and movement per frame, from
// what the feeders said between frames; keys and axes.
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace haul {
namespace {

// One frame of a script: what the feeder does before the frame, and what
// the frame then reads ("-" for no touch, else phase and delta x).
struct Step {
  std::vector<std::string> feed;  // "down", "up", "at X Y"
  std::string expect;             // "-", "Began 0", "Moved 30", ...
};

// Without a default case, a compiler that checks enum switches can report a phase that has no name
// here; a value outside the enum gives "?".
const char* phaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return "Began";
    case TouchPhase::Moved:
      return "Moved";
    case TouchPhase::Stationary:
      return "Stationary";
    case TouchPhase::Ended:
      return "Ended";
    case TouchPhase::Canceled:
      return "Canceled";
  }
  return "?";
}

struct ScriptCase {
  const char* name;
  std::vector<Step> steps;
};

class TouchScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(TouchScript, GivesThesePhases) {
  Input in;
  int frame = 0;
  for (const Step& s : GetParam().steps) {
    // Entries are applied in order and all before one beginFrame, so a press and its release can
    // fall into the same frame.
    for (const std::string& f : s.feed) {
      if (f == "down") in.setPointerDown(true);
      if (f == "up") in.setPointerDown(false);
      if (f.rfind("at ", 0) == 0) {
        float x = 0, y = 0;
        // Both coordinates are fed in, but the expected text holds only the x movement.
        std::sscanf(f.c_str(), "at %f %f", &x, &y);
        in.setPointerPosition({x, y});
      }
    }
    in.beginFrame();
    ++frame;
    std::string got = "-";
    // The touch is read only when there is one; otherwise the "-" stands.
    if (in.touchCount() > 0) {
      const Touch& t = in.getTouch(0);
      char buf[64];
      // %g drops trailing zeros, so a movement of 30 prints as "30" and matches the script text.
      std::snprintf(buf, sizeof buf, "%s %g", phaseName(t.phase), t.deltaPosition.x);
      got = buf;
    }
    EXPECT_EQ(got, s.expect) << "frame " << frame;
    // touchBegan() has to agree with the phase in each frame: true for "Began", false for other
    // phases and for no touch.
    EXPECT_EQ(in.touchBegan(), s.expect.rfind("Began", 0) == 0) << "frame " << frame;
  }
}

// A frame reports one phase at most, and a change that does not fit waits for the next frame. Down
// and up together give Began, then Ended with nothing more fed; up and down together give Ended,
// then Began. A press starts with delta 0 even if the pointer has just jumped to 100 200, and a
// release still carries its last movement, 40 - 50 = -10.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TouchScript,
    ::testing::Values(
        ScriptCase{"Tap", {{{"at 100 200", "down"}, "Began 0"}, {{"up"}, "Ended 0"}, {{}, "-"}, {{}, "-"}}},
        ScriptCase{"DownAndUpBetweenTwoFrames", {{{"at 5 5", "down", "up"}, "Began 0"}, {{}, "Ended 0"}, {{}, "-"}}},
        ScriptCase{"HoldStationaryThenDrag",
                   {{{"at 0 0", "down"}, "Began 0"},
                    {{}, "Stationary 0"},
                    {{"at 30 0"}, "Moved 30"},
                    {{"at 50 0"}, "Moved 20"},
                    {{}, "Stationary 0"},
                    {{"at 40 0", "up"}, "Ended -10"},
                    {{}, "-"}}},
        ScriptCase{"MovesWhileUpAreNotTouches", {{{"at 10 10"}, "-"}, {{"at 20 10"}, "-"}, {{"down"}, "Began 0"}}},
        ScriptCase{"UpAndDownAgainBetweenFrames",
                   {{{"down"}, "Began 0"}, {{"up", "down"}, "Ended 0"}, {{}, "Began 0"}, {{}, "Stationary 0"}}},
        ScriptCase{
            "TwoTapsInARow",
            {{{"down"}, "Began 0"}, {{"up"}, "Ended 0"}, {{"down"}, "Began 0"}, {{"up"}, "Ended 0"}, {{}, "-"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Input, PositionAndDeltaAreInPixels) {
  Input in;
  in.setPointerPosition({540, 960});
  in.setPointerDown(true);
  in.beginFrame();
  EXPECT_EQ(in.getTouch(0).position, (Vec2{540, 960}));
  // Moving from (540, 960) to (500, 1000) between two frames gives a delta of (-40, 40).
  in.setPointerPosition({500, 1000});
  in.beginFrame();
  EXPECT_EQ(in.getTouch(0).position, (Vec2{500, 1000}));
  EXPECT_EQ(in.getTouch(0).deltaPosition, (Vec2{-40, 40}));
  EXPECT_EQ(in.pointerPosition(), (Vec2{500, 1000}));
}

TEST(Input, KeysAxesAndKeyDown) {
  Input in;
  in.setKey("D", true);
  in.setKey("Up", true);
  in.beginFrame();
  EXPECT_EQ(in.getAxis("Horizontal"), 1);
  EXPECT_EQ(in.getAxis("Vertical"), 1);
  // getKeyDown holds only for the frame in which the press is first seen. One frame later D is
  // still held, so getKey stays true while getKeyDown is false.
  EXPECT_TRUE(in.getKeyDown("D"));
  in.setKey("A", true);
  in.beginFrame();
  EXPECT_EQ(in.getAxis("Horizontal"), 0);  // both ways cancel
  EXPECT_FALSE(in.getKeyDown("D"));
  EXPECT_TRUE(in.getKeyDown("A"));
  EXPECT_TRUE(in.getKey("D"));
  in.releaseAll();
  // Horizontal was already 0 with A and D both held, so it is Vertical falling from 1 to 0,
  // together with getKey, that shows the keys were let go.
  in.beginFrame();
  EXPECT_EQ(in.getAxis("Horizontal"), 0);
  EXPECT_EQ(in.getAxis("Vertical"), 0);
  EXPECT_FALSE(in.getKey("D"));
  // An axis name that is not known reads as 0.
  EXPECT_EQ(in.getAxis("Sideways"), 0);
}

}  // namespace
}  // namespace haul
