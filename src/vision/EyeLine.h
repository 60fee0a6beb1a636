#pragma once
// The lean of a photo's eye line, for straightening a capture.
#include <QImage>
#include <optional>

namespace kadrio::vision {

// The lean of the largest face's eye line in degrees (above 0: its right-hand side as seen is
// lower), and the middle of its eyes in the photo's pixels; nothing when no face is found.
struct EyeLine {
  double rollDegrees = 0;
  double centreX = 0;
  double centreY = 0;
};
std::optional<EyeLine> FindEyeLine(const QImage& photo);

}  // namespace kadrio::vision
