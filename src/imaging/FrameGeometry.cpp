#include "imaging/FrameGeometry.h"

#include <cmath>

#include "platform/errors.h"
#include "platform/numbers.h"

namespace kadrio {

long double ScaleFor(int32_t barHeight, int32_t headSizeMm) {
  // The quotient is taken in double precision, then held as extended.
  return static_cast<long double>(static_cast<double>(barHeight) / static_cast<double>(headSizeMm));
}

Box LayFrame(const Box& bar, long double pixelsPerMm, int32_t framWidth, int32_t framHeight) {
  const double scale = static_cast<double>(pixelsPerMm);
  // Products of a template value and the scale are formed in double precision.
  const double height = static_cast<double>(framHeight) * scale;
  const double width = static_cast<double>(framWidth) * scale;
  // A template edited by hand to a huge size would not fit the frame's 32-bit sides.
  if (!(std::fabs(height) <= kMaxFramePixels && std::fabs(width) <= kMaxFramePixels))
    throw Error("The frame of " + std::to_string(framWidth) + " x " + std::to_string(framHeight) +
                " mm would be too large at this scale");
  Box frame;
  frame.height = static_cast<int32_t>(Round(height));
  frame.width = static_cast<int32_t>(Round(width));
  frame.top = bar.top + static_cast<int32_t>(Round(bar.height / 2.0L - frame.height / 2.0L));
  frame.left = bar.left + static_cast<int32_t>(Round(bar.width / 2.0L - frame.width / 2.0L));
  return frame;
}

int32_t CrownMarginMm(int32_t crownY, int32_t frameTop, long double pixelsPerMm) {
  return static_cast<int32_t>(Round(static_cast<long double>(crownY - frameTop) / pixelsPerMm));
}

QString MarkingCaption(const Box& frame, long double pixelsPerMm, const QString& fileName,
                       const QLocale& locale) {
  const long double heightMm = frame.height / pixelsPerMm;
  const long double widthMm = frame.width / pixelsPerMm;
  auto one = [&](long double v) { return FormatOneDecimal(v, locale); };
  return QStringLiteral("%1mm(%2in)  %3mm(%4in) %5")
      .arg(one(heightMm), one(heightMm / MmPerInch), one(widthMm), one(widthMm / MmPerInch), fileName);
}

void CheckMinHeadSize(int32_t minMm) {
  if (minMm < 1)
    throw Error("The template's Min Size is " + std::to_string(minMm) +
                " mm; it must be at least 1 mm to mark the head");
}

Marking MarkHead(int32_t downX, int32_t downY, int32_t upY, const FrameTemplate& t) {
  CheckMinHeadSize(t.min);
  Marking m;
  m.bar = Box{downX, downY, 1, upY - downY};
  m.headSizeMm = t.min;
  m.pixelsPerMm = ScaleFor(m.bar.height, m.headSizeMm);
  m.frame = LayFrame(m.bar, m.pixelsPerMm, t.framWidth, t.framHeight);
  m.crownMarginMm = CrownMarginMm(downY, m.frame.top, m.pixelsPerMm);
  return m;
}

std::optional<int32_t> HeadSizeInside(const Box& bar, const FrameTemplate& t, const Box& photo) {
  if (t.min < 1 || t.max < t.min || bar.height < 1) return std::nullopt;
  const auto inside = [&](int32_t size) {
    const long double scale = ScaleFor(bar.height, size);
    if (!(std::fabs(t.framHeight * static_cast<double>(scale)) <= kMaxFramePixels &&
          std::fabs(t.framWidth * static_cast<double>(scale)) <= kMaxFramePixels))
      return false;
    const Box f = LayFrame(bar, scale, t.framWidth, t.framHeight);
    return int64_t(f.left) >= photo.left && int64_t(f.top) >= photo.top &&
           int64_t(f.left) + f.width <= int64_t(photo.left) + photo.width &&
           int64_t(f.top) + f.height <= int64_t(photo.top) + photo.height;
  };
  // The frame shrinks about the bar's middle as the size grows, so once inside it stays
  // inside: the smallest size that fits is found by halving.
  if (!inside(t.max)) return std::nullopt;
  int32_t lo = t.min, hi = t.max;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (inside(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

namespace {
int32_t StepSize(int32_t sizeMm, bool up, const FrameTemplate& t) {
  if (up) return sizeMm < t.max ? sizeMm + 1 : sizeMm;
  return sizeMm > t.min ? sizeMm - 1 : sizeMm;
}
}  // namespace

int32_t StepSizeField(int32_t sizeMm, bool up, const FrameTemplate& t) {
  const int32_t stepped = StepSize(sizeMm, up, t);
  if (stepped < t.min || t.max < t.min) return t.min;
  return stepped > t.max ? t.max : stepped;
}

Marking StepHead(const Marking& current, bool up, const FrameTemplate& t) {
  Marking m = current;
  m.headSizeMm = StepSize(m.headSizeMm, up, t);
  // A Min edited below 1 after the marking would let the size reach 0 and divide by it.
  if (m.headSizeMm < 1) {
    CheckMinHeadSize(t.min);
    throw Error("The head size of " + std::to_string(m.headSizeMm) + " mm is below 1 mm");
  }
  m.pixelsPerMm = ScaleFor(m.bar.height, m.headSizeMm);
  m.frame = LayFrame(m.bar, m.pixelsPerMm, t.framWidth, t.framHeight);
  m.crownMarginMm = CrownMarginMm(m.bar.top, m.frame.top, m.pixelsPerMm);
  return m;
}

}  // namespace kadrio
