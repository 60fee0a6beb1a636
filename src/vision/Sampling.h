#pragma once
// Getting pixels out of a photo for the face networks: a small RGB working copy of the whole
// photo, and rotated square crops of it.
#include <QImage>

#include <opencv2/core.hpp>

namespace kadrio::vision {

struct WorkingCopy {
  cv::Mat rgb;       // 8-bit, 3 channels, R G B order
  double scale = 1;  // working-copy pixels per photo pixel
};

// The photo shrunk (area average) by a whole factor so its longer side is below twice
// `maxSide` (photos up to that size keep their size), as 8-bit RGB.
// Reads the photo's own pixel memory where its format allows, so a big photo is never
// copied at full size. An empty result when the photo is null.
WorkingCopy MakeWorkingCopy(const QImage& photo, int maxSide);

// A square of `side` pixels of `source` centred on `centre` and turned by `angle` radians
// (the square's x axis points along that angle in `source`), sampled into `outSize` x
// `outSize` pixels. Where the square leaves `source`, its edge pixels are repeated.
cv::Mat SampleSquare(const cv::Mat& source, cv::Point2d centre, double side, double angle,
                     int outSize);

// Where a point of a SampleSquare crop (in its pixels) lies in `source`.
cv::Point2d FromSquare(cv::Point2d cropPoint, cv::Point2d centre, double side, double angle,
                       int outSize);

}  // namespace kadrio::vision
