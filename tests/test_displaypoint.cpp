// Mapping a point of a picture to the displayed pixel that shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imaging/DisplayPoint.h"

namespace kadrio {
namespace {

TEST(DisplayPoint, ThePixelShowingThePoint) {
  struct Case {
    double x, y;
    int32_t w, h;
    TRect shown;
    DisplayPoint expected;
  };
  const Case cases[] = {
      // Halved: picture pixels 500 and 501 share displayed pixel 250.
      {500.0, 200.0, 1080, 682, Rect(0, 0, 540, 341), {250, 100}},
      {501.9, 201.9, 1080, 682, Rect(0, 0, 540, 341), {250, 100}},
      {502.0, 202.0, 1080, 682, Rect(0, 0, 540, 341), {251, 101}},
      // Shown at its own size: the pixel that holds the point.
      {10.0, 10.0, 100, 80, Rect(0, 0, 100, 80), {10, 10}},
      {10.99, 0.5, 100, 80, Rect(0, 0, 100, 80), {10, 0}},
      // Enlarged 3 times inside an offset rectangle.
      {1.5, 2.0, 20, 10, Rect(7, 5, 67, 35), {11, 11}},
      // On or past the edges: the outermost displayed pixels.
      {0.0, 0.0, 1080, 682, Rect(0, 0, 540, 341), {0, 0}},
      {1080.0, 682.0, 1080, 682, Rect(0, 0, 540, 341), {539, 340}},
      {-40.0, 1e12, 1080, 682, Rect(3, 4, 543, 345), {3, 344}},
  };
  for (const Case& c : cases) {
    const auto p = PictureToDisplayed(c.x, c.y, c.w, c.h, c.shown);
    ASSERT_TRUE(p.has_value()) << c.x << "," << c.y;
    EXPECT_EQ(*p, c.expected) << c.x << "," << c.y << " got " << p->x << "," << p->y;
  }
}

TEST(DisplayPoint, NothingForAnEmptyPictureOrRectangleOrANonNumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(PictureToDisplayed(1, 1, 0, 10, Rect(0, 0, 10, 10)));
  EXPECT_FALSE(PictureToDisplayed(1, 1, 10, -1, Rect(0, 0, 10, 10)));
  EXPECT_FALSE(PictureToDisplayed(1, 1, 10, 10, Rect(5, 0, 5, 10)));
  EXPECT_FALSE(PictureToDisplayed(1, 1, 10, 10, Rect(0, 9, 10, 3)));
  EXPECT_FALSE(PictureToDisplayed(nan, 1, 10, 10, Rect(0, 0, 10, 10)));
  EXPECT_FALSE(PictureToDisplayed(1, -inf, 10, 10, Rect(0, 0, 10, 10)));
}

}  // namespace
}  // namespace kadrio
