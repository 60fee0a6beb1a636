#pragma once
// A cut turned about a point so that a tilted eye line comes out level, resampled from the
// photo's own pixels to the size asked for with the turn's kernel in the output's pixels (not a
// turn followed by a resize, which would soften it twice).
#include <QImage>
#include <optional>

#include "imaging/FrameGeometry.h"

namespace kadrio {

// The lean, in degrees, that Straighten corrects: from 0.5° to 15° either way. Smaller leans
// are left alone (the turn would cost sharpness for nothing), larger ones are no lean a level
// eye line can fix (a face lying down, or a wrong measurement).
inline constexpr double kStraightenMinDegrees = 0.5;
inline constexpr double kStraightenMaxDegrees = 15;
bool ShouldStraighten(double rollDegrees);

// The frame `cut` (in the photo's pixels) of the photo turned by -rollDegrees about
// (centreX, centreY), resampled to outWidth x outHeight with a Lanczos-3 kernel widened by the
// reduction, so detail is kept and nothing aliases. Costs about what CutFrame and a Lanczos3
// resize of the same frame cost. `rollDegrees` above 0 is a lean whose
// right-hand side (as seen) is lower. Where the turned frame leaves the photo the pixels are
// white. The result is in the working format. Throws Error for a size that cannot be held and
// for a lean of more than 45° (the turn is made of two shears).
QImage CutStraightened(const QImage& photo, const Box& cut, double rollDegrees, double centreX, double centreY,
                       int outWidth, int outHeight);

// "Straightened 4.2°".
QString StraightenedText(double rollDegrees);

}  // namespace kadrio
