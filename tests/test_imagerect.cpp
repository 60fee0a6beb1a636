// Where a picture view draws its picture.
#include <gtest/gtest.h>

#include "platform/ImageRect.h"

namespace kadrio {
namespace {

TEST(DisplayedRect, Cases) {
  const ViewSettings proportional{false, true, false};
  const ViewSettings stretch{true, true, false};
  const ViewSettings stretchOnly{true, false, false};
  const ViewSettings centred{false, false, true};
  const ViewSettings centredProportional{false, true, true};
  struct Case {
    int w, h, cw, ch;
    ViewSettings view;
    TRect expected;
  };
  const std::vector<Case> cases = {
      {100, 80, 258, 240, proportional, Rect(0, 0, 100, 80)},      // fits: not enlarged
      {800, 600, 400, 400, proportional, Rect(0, 0, 400, 300)},
      {300, 400, 200, 500, proportional, Rect(0, 0, 200, 266)},    // height branch too wide
      {200, 300, 258, 240, proportional, Rect(0, 0, 159, 240)},    // 240 x aspect lies below 160
      {500, 300, 300, 500, proportional, Rect(0, 0, 300, 179)},    // 300 / aspect lies below 180
      {500, 500, 300, 200, proportional, Rect(0, 0, 200, 200)},    // a square takes the height branch
      {1000, 10, 50, 50, proportional, Rect(0, 0, 50, 0)},         // a side may truncate to 0
      {0, 0, 258, 240, proportional, Rect(0, 0, 0, 0)},            // empty picture
      {0, 0, 258, 240, stretch, Rect(0, 0, 258, 240)},             // empty, stretched: whole client
      {100, 80, 258, 240, stretch, Rect(0, 0, 258, 206)},          // stretch enlarges, keeping shape
      {100, 80, 258, 240, stretchOnly, Rect(0, 0, 258, 240)},      // stretch without proportion
      {300, 100, 101, 50, centred, Rect(-99, -25, 201, 75)},       // -199 div 2 is -99
      {800, 600, 400, 400, centredProportional, Rect(0, 50, 400, 350)},
      {100, 80, 258, 240, centredProportional, Rect(79, 80, 179, 160)},
  };
  for (const Case& c : cases) {
    const TRect r = DisplayedRectFor(c.w, c.h, c.cw, c.ch, c.view);
    EXPECT_EQ(r, c.expected) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch << " gave (" << r.Left << ", "
                             << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
  }
}

// The shift moves the rectangle but leaves its width and height.
TEST(DisplayedRect, CentringKeepsTheSize) {
  const TRect r = DisplayedRectFor(300, 100, 101, 50, ViewSettings{false, false, true});
  EXPECT_EQ(r.Width(), 300);
  EXPECT_EQ(r.Height(), 100);
}

}  // namespace
}  // namespace kadrio
