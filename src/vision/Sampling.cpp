#include "vision/Sampling.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace kadrio::vision {
namespace {

// The photo's own memory as a cv::Mat with its channel order, or an empty Mat when the
// format has no direct 8-bit equivalent. `code` is the conversion to RGB.
cv::Mat Wrap(const QImage& photo, int& code) {
  // The Mat only reads: constBits() does not detach the picture.
  void* bits = const_cast<uchar*>(photo.constBits());
  const auto stride = static_cast<size_t>(photo.bytesPerLine());
  switch (photo.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      if (QSysInfo::ByteOrder != QSysInfo::LittleEndian) return {};
      code = cv::COLOR_BGRA2RGB;
      return cv::Mat(photo.height(), photo.width(), CV_8UC4, bits, stride);
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
      code = cv::COLOR_RGBA2RGB;
      return cv::Mat(photo.height(), photo.width(), CV_8UC4, bits, stride);
    case QImage::Format_RGB888:
      code = -1;
      return cv::Mat(photo.height(), photo.width(), CV_8UC3, bits, stride);
    case QImage::Format_BGR888:
      code = cv::COLOR_BGR2RGB;
      return cv::Mat(photo.height(), photo.width(), CV_8UC3, bits, stride);
    case QImage::Format_Grayscale8:
      code = cv::COLOR_GRAY2RGB;
      return cv::Mat(photo.height(), photo.width(), CV_8UC1, bits, stride);
    default:
      return {};
  }
}

}  // namespace

WorkingCopy MakeWorkingCopy(const QImage& photo, int maxSide) {
  WorkingCopy copy;
  if (photo.isNull() || photo.width() < 1 || photo.height() < 1) return copy;
  // Shrink by a whole factor: the area average then takes its fast path, and the copy's
  // longer side stays between maxSide and twice that. The last few rows and columns that
  // do not fill a whole block are left out (the origin stays where it is).
  const int factor = std::max(1, std::max(photo.width(), photo.height()) / maxSide);
  copy.scale = 1.0 / factor;
  const cv::Size size(std::max(1, photo.width() / factor), std::max(1, photo.height() / factor));

  int code = -1;
  cv::Mat source = Wrap(photo, code);
  QImage converted;
  if (source.empty()) {
    // Other formats (indexed, 16-bit, 64-bit, mono...): shrink with Qt first so only the
    // small copy is converted.
    converted = (factor > 1 ? photo.scaled(size.width, size.height, Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation)
                            : photo)
                    .convertToFormat(QImage::Format_RGB888);
    source = Wrap(converted, code);
  }
  cv::Mat small;
  if (source.size() != size) {
    const cv::Rect whole(0, 0, std::min(source.cols, size.width * factor),
                         std::min(source.rows, size.height * factor));
    cv::resize(source(whole), small, size, 0, 0, cv::INTER_AREA);
  } else {
    small = source;
  }
  if (code >= 0)
    cv::cvtColor(small, copy.rgb, code);
  else
    copy.rgb = small.clone();
  return copy;
}

cv::Mat SampleSquare(const cv::Mat& source, cv::Point2d centre, double side, double angle,
                     int outSize) {
  // A large square sampled into few pixels would alias with plain bilinear sampling: area
  // average the part of its bounding box inside the source down first, then turn it. The
  // turn repeats the edge pixels where the square leaves the source, so the part outside is
  // never made at full size.
  const double shrink = outSize / side;
  cv::Mat from = source;
  double sx = 1, sy = 1;
  cv::Point2d offset(0, 0);
  if (shrink < 0.5) {
    const double half = side * 0.5 * (std::abs(std::cos(angle)) + std::abs(std::sin(angle))) + 2;
    const cv::Rect wanted(int(std::floor(centre.x - half)), int(std::floor(centre.y - half)),
                          int(std::ceil(2 * half)), int(std::ceil(2 * half)));
    // By a whole factor (OpenCV's fast path), to about two pixels per output pixel for the
    // bilinear turn; the few columns and rows past a multiple of it are left to the turn's
    // repeated edge.
    const int factor = int(std::ceil(1 / (2 * shrink)));
    cv::Rect inside = wanted & cv::Rect(0, 0, source.cols, source.rows);
    inside.width -= inside.width % factor;
    inside.height -= inside.height % factor;
    if (!inside.empty() && factor > 1) {
      cv::resize(source(inside), from, cv::Size(inside.width / factor, inside.height / factor), 0, 0, cv::INTER_AREA);
      sx = sy = 1.0 / factor;
      offset = cv::Point2d(inside.x, inside.y);
    }
  }
  // Output pixel centre (u + 0.5, v + 0.5) -> source pixel centre, then into `from`'s pixels.
  const double step = side / outSize;
  const double c = std::cos(angle) * step, s = std::sin(angle) * step;
  const cv::Point2d mid = centre - offset;
  const double half = outSize * 0.5;
  // source = mid + R * (u + 0.5 - half, v + 0.5 - half); from = S * source - 0.5
  cv::Matx23d map(sx * c, -sx * s, 0, sy * s, sy * c, 0);
  map(0, 2) = sx * (mid.x + c * (0.5 - half) - s * (0.5 - half)) - 0.5;
  map(1, 2) = sy * (mid.y + s * (0.5 - half) + c * (0.5 - half)) - 0.5;
  cv::Mat out;
  cv::warpAffine(from, out, cv::Mat(map), cv::Size(outSize, outSize),
                 cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
  return out;
}

cv::Point2d FromSquare(cv::Point2d cropPoint, cv::Point2d centre, double side, double angle,
                       int outSize) {
  const double step = side / outSize;
  const double u = (cropPoint.x - outSize * 0.5) * step, v = (cropPoint.y - outSize * 0.5) * step;
  const double c = std::cos(angle), s = std::sin(angle);
  return {centre.x + c * u - s * v, centre.y + s * u + c * v};
}

}  // namespace kadrio::vision
