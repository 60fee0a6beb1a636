#pragma once
// The crown (top of the hair) from the person mask above a face found by the mesh: kept in a
// band above the forehead, and decided by the colour edge where the mask fades out slowly.
#include <optional>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

namespace kadrio::vision {

// Where the mask is looked at: an upright square around the head.
struct CrownWindow {
  cv::Point2d centre;
  double side = 0;
};

// The square for a face whose chin tip and forehead top are given: side 2.6 x their
// distance, centred a little (0.05 x that distance) above the forehead.
CrownWindow CrownWindowFor(cv::Point2d chin, cv::Point2d forehead);

// The topmost row (in mask pixels, fractional) of the mask (probabilities, float, one channel)
// over columns [left, right] connected to `start` walking straight up each column, or nothing
// when the mask is not set at `start`'s row in any of those columns.
std::optional<double> TopOfMask(const cv::Mat& mask, int left, int right, int startRow);

// How far the mask falls above the head in a strip of columns around `column`, walking up from
// `startRow`: the row where it is last sure (mean probability at least 0.95) and the row where
// it is gone (below 0.05). Nothing when it never goes.
struct MaskFall {
  int sureEnds = 0;
  int gone = 0;
};
std::optional<MaskFall> FallAbove(const cv::Mat& mask, int column, int reach, int startRow);

// `crown` (a picture row) brought into the band above the forehead that holds the crown: from
// 0.2 to 1.4 times the face's height (forehead top to chin, along the picture's rows) above
// the forehead's top, a shaved head to a face looking down.
double CrownInBand(double crown, cv::Point2d chin, cv::Point2d forehead);

// The person mask the crown was found on: probabilities (float, kMaskInput square) over `window`.
struct CrownMask {
  cv::Mat mask;
  CrownWindow window;
};

// The crown's row in the picture's pixels, or nothing when the mask does not cover the
// forehead. `faceLeft`/`faceRight` bound the face across. The caller holds the network's lock.
// `used`, when given, receives the mask (so a caller that needs the person mask over a picture
// the window covers runs the network once).
std::optional<double> FindCrownRow(const cv::Mat& rgb, cv::Point2d chin, cv::Point2d forehead,
                                   double faceLeft, double faceRight, cv::dnn::Net& segmentation,
                                   CrownMask* used = nullptr);

}  // namespace kadrio::vision
