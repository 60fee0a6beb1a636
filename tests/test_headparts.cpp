// The pieces the head finder marks the crown and chin with, on small made masks and pictures:
// the top of the person mask, how fast it fades above the head, colour edges along a strip, and
// the band above the forehead that holds the crown.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/AxisProfile.h"
#include "vision/HeadCrown.h"

using namespace kadrio::vision;

namespace {

// A mask of `size` x `size` holding a disc of probability 1 with its top at row `top`.
cv::Mat Dome(int size, int top, int radius) {
  cv::Mat mask(size, size, CV_32F, cv::Scalar(0));
  cv::circle(mask, cv::Point(size / 2, top + radius), radius, cv::Scalar(1), cv::FILLED);
  return mask;
}

// A mask that is 1 from row `sure` down and fades linearly to 0 at row `gone` above it.
cv::Mat Fade(int size, int sure, int gone) {
  cv::Mat mask(size, size, CV_32F, cv::Scalar(0));
  for (int y = 0; y < size; ++y) {
    const float v = y >= sure ? 1.f : y <= gone ? 0.f : float(y - gone) / float(sure - gone);
    mask.row(y).setTo(cv::Scalar(v));
  }
  return mask;
}

}  // namespace

TEST(HeadParts, TopOfMaskFindsTheDomesTop) {
  const cv::Mat mask = Dome(64, 10, 20);
  const std::optional<double> top = TopOfMask(mask, 16, 48, 40);
  ASSERT_TRUE(top.has_value());
  EXPECT_NEAR(*top, 10, 1.5);

  // A thin spike above the head (a pole behind it) does not lift the top.
  cv::Mat spiked = mask.clone();
  spiked(cv::Rect(40, 0, 1, 20)).setTo(cv::Scalar(1));
  const std::optional<double> withSpike = TopOfMask(spiked, 16, 48, 40);
  ASSERT_TRUE(withSpike.has_value());
  EXPECT_NEAR(*withSpike, *top, 0.5);

  // Nothing where the start row holds no person, or lies outside.
  EXPECT_FALSE(TopOfMask(mask, 0, 4, 40).has_value());
  EXPECT_FALSE(TopOfMask(mask, 16, 48, 64).has_value());
  EXPECT_FALSE(TopOfMask(mask, 16, 48, -1).has_value());
}

TEST(HeadParts, FallAboveMeasuresHowSlowlyTheMaskFades) {
  const struct {
    const char* name;
    cv::Mat mask;
    std::optional<int> sureEnds, gone;
  } cases[] = {
      {"a sharp edge", Fade(64, 30, 29), 29, 29},
      {"a slow fade", Fade(64, 40, 10), 38, 11},
      {"never fades", cv::Mat(64, 64, CV_32F, cv::Scalar(1)), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<MaskFall> fall = FallAbove(c.mask, 32, 4, 60);
    ASSERT_EQ(fall.has_value(), c.sureEnds.has_value());
    if (!fall) continue;
    EXPECT_EQ(fall->sureEnds, *c.sureEnds);
    EXPECT_EQ(fall->gone, *c.gone);
  }
  // The strip is clipped at the mask's sides; a start outside gives nothing.
  EXPECT_TRUE(FallAbove(Fade(64, 30, 29), 0, 8, 60).has_value());
  EXPECT_FALSE(FallAbove(Fade(64, 30, 29), 32, 4, 64).has_value());
}

// A picture whose colour changes at row 37 (and, across, at column 20).
TEST(HeadParts, ColourEdgesAlongAStripLieWhereTheColourChanges) {
  cv::Mat rgb(80, 80, CV_8UC3, cv::Scalar(200, 180, 160));
  rgb(cv::Rect(0, 37, 80, 43)).setTo(cv::Scalar(40, 30, 20));
  // Down the picture: 64 rows over 64 pixels, so a row is a pixel.
  const std::vector<cv::Vec3f> down = AxisColours(rgb, {40, 40}, {0, 1}, 64, 10, 64);
  ASSERT_EQ(down.size(), 64u);
  EXPECT_NEAR(down[0][0], 200, 1);
  EXPECT_NEAR(down[63][0], 40, 1);
  const std::optional<double> row = EdgeNear(EdgeStrength(down, 2), 0, 63, 32, 1e6);
  ASSERT_TRUE(row.has_value());
  // Row r covers picture rows 8 + r .. 9 + r; the change lies between picture rows 36 and 37.
  EXPECT_NEAR(8 + *row, 36.5, 1.0);

  // A flat picture has no edge.
  const cv::Mat flat(80, 80, CV_8UC3, cv::Scalar(90, 90, 90));
  EXPECT_FALSE(EdgeNear(EdgeStrength(AxisColours(flat, {40, 40}, {0, 1}, 64, 10, 64), 2), 0, 63, 32, 1e6));

  // Along a turned strip (running to the right), the change across the picture is found.
  cv::Mat across(80, 80, CV_8UC3, cv::Scalar(200, 180, 160));
  across(cv::Rect(20, 0, 60, 80)).setTo(cv::Scalar(40, 30, 20));
  const std::optional<double> column =
      EdgeNear(EdgeStrength(AxisColours(across, {40, 40}, {1, 0}, 64, 10, 64), 2), 0, 63, 32, 1e6);
  ASSERT_TRUE(column.has_value());
  EXPECT_NEAR(8 + *column, 19.5, 1.0);
}

TEST(HeadParts, OfTwoEdgesTheOneNearerTheUsualPlaceWins) {
  std::vector<float> strength(40, 0.f);
  strength[10] = 50;
  strength[30] = 60;
  EXPECT_DOUBLE_EQ(*EdgeNear(strength, 0, 39, 12, 4), 10);
  EXPECT_DOUBLE_EQ(*EdgeNear(strength, 0, 39, 28, 4), 30);
  EXPECT_DOUBLE_EQ(*EdgeNear(strength, 0, 39, 20, 1e6), 30);  // far from both: the stronger
  EXPECT_DOUBLE_EQ(*EdgeNear(strength, 15, 39, 12, 4), 30);   // out of reach: not taken
  strength[30] = 5;                                           // noise is no edge
  EXPECT_FALSE(EdgeNear(strength, 15, 39, 12, 4).has_value());
}

TEST(HeadParts, TheCrownStaysInABandAboveTheForehead) {
  // A face 100 pixels from the forehead's top (at row 300) down to the chin: the crown lies
  // from 20 to 140 pixels above the forehead.
  const cv::Point2d forehead(200, 300), chin(200, 400);
  const struct {
    double crown, expected;
  } cases[] = {{250, 250}, {100, 160}, {-50, 160}, {290, 280}, {305, 280}, {180, 180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.crown);
    EXPECT_DOUBLE_EQ(CrownInBand(c.crown, chin, forehead), c.expected);
  }
  // For a leaning face the band follows the face's height along the picture's rows.
  const cv::Point2d leaning(260, 320);
  EXPECT_NEAR(CrownInBand(0, leaning, forehead), 300 - 1.4 * 20, 1e-9);
}
