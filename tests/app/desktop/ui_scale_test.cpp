// The letterbox between interface reference pixels and window points.
#include "app/desktop/ui_scale.h"

#include <gtest/gtest.h>

namespace haul {
namespace {

struct Case {
  float w, h;               // window size
  float scale, offX, offY;  // expected fit
};

const Case kCases[] = {
    {540, 960, 0.5f, 0, 0},             // the default portrait window: exact fit
    {1080, 1920, 1, 0, 0},              // full resolution
    {1920, 1080, 0.5625f, 656.25f, 0},  // landscape: bars left and right
    {540, 1200, 0.5f, 0, 120},          // taller than 9:16: bars top and bottom
};

TEST(UiScale, FitsTheReferenceRectangleCentred) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    UiScale s = UiScale::fit(c.w, c.h);
    EXPECT_FLOAT_EQ(s.scale, c.scale);
    EXPECT_FLOAT_EQ(s.offsetX, c.offX);
    EXPECT_FLOAT_EQ(s.offsetY, c.offY);
    // The window centre is the interface centre.
    Vec2 centre = s.toReference(c.w / 2, c.h / 2);
    EXPECT_NEAR(centre.x, 540, 1e-3);
    EXPECT_NEAR(centre.y, 960, 1e-3);
  }
}

TEST(UiScale, FlipsYSoTheOriginIsBottomLeft) {
  UiScale s = UiScale::fit(540, 1200);
  // The top-left corner of the letterboxed interface is reference (0, 1920);
  // its bottom-right corner is (1080, 0).
  Vec2 topLeft = s.toReference(0, 120);
  EXPECT_NEAR(topLeft.x, 0, 1e-3);
  EXPECT_NEAR(topLeft.y, 1920, 1e-3);
  Vec2 bottomRight = s.toReference(540, 1080);
  EXPECT_NEAR(bottomRight.x, 1080, 1e-3);
  EXPECT_NEAR(bottomRight.y, 0, 1e-3);
  // A point in the bottom bar lies below the interface.
  EXPECT_LT(s.toReference(270, 1150).y, 0);
}

TEST(UiScale, WindowAndReferenceRoundTrip) {
  for (const Case& c : kCases) {
    UiScale s = UiScale::fit(c.w, c.h);
    for (Vec2 p : {Vec2{0, 0}, Vec2{1080, 1920}, Vec2{123.5f, 1700}, Vec2{1000, 40}}) {
      Vec2 w = s.toWindow(p.x, p.y);
      Vec2 back = s.toReference(w.x, w.y);
      EXPECT_NEAR(back.x, p.x, 1e-2);
      EXPECT_NEAR(back.y, p.y, 1e-2);
    }
  }
}

}  // namespace
}  // namespace haul
