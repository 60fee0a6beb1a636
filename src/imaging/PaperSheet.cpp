/*
 * Plans a sheet of repeated photos and then paints it. LayOutPaperSheet converts the paper and gap
 * to pixels at the photo's density, picks an orientation and centres the block, or records a
 * refusal. MakePaperSheet takes that finished layout, copies the photo into each PhotoRect and
 * draws the cut lines. Positions come from the layout's own methods, so painting and planning
 * share one set of numbers.
 */
#include "imaging/PaperSheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/PictureLimits.h"
#include "imaging/Tiling.h"
#include "imaging/bitmapstuff.h"
#include "platform/picturememory.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace kadrio {

namespace {

// Pixels across `mm` at `dpi`, or -1 when that is past any sheet the program makes.
int64_t PixelsFor(long double mm, long double dpi) {
  const long double v = mm / MmPerInch * dpi;
  // Tested before rounding, so that an infinite or enormous value does not reach the conversion to
  // an integer. Callers must test for -1 before using the result as a size.
  if (!std::isfinite(static_cast<double>(v)) || v > 1e12L) return -1;
  return Round(v);
}

QString Mm(long double v) { return QString::number(static_cast<double>(v), 'f', 1); }

// How many photos of `photo` pixels with `gap` pixels between them go into `extent` pixels.
int64_t HowMany(int64_t extent, int64_t photo, int64_t gap) {
  if (photo > extent) return 0;
  // n photos need n * photo + (n - 1) * gap pixels, so one gap is added to the extent before
  // dividing. With extent 1000, photo 300 and gap 50, 1050 / 350 gives 3, which fills the 1000
  // exactly.
  return (extent + gap) / (photo + gap);
}

}  // namespace

long double PhotoDensity(int32_t photoWidth, int32_t framWidthMm) {
  if (photoWidth <= 0 || framWidthMm <= 0) return 0;
  // A photo 413 pixels wide printed 35 mm wide has a density of about 299.7, not a round 300; the
  // fraction is kept for the paper and gap sizes.
  return static_cast<long double>(photoWidth) / (static_cast<long double>(framWidthMm) / MmPerInch);
}

int32_t PaperSheetDpi(int32_t sheetWidth, long double paperWidthMm) {
  // Written as a negated comparison so that a NaN width is refused as well.
  if (sheetWidth <= 0 || !(paperWidthMm > 0)) return 0;
  const int64_t dpi = Round(static_cast<long double>(sheetWidth) / (paperWidthMm / MmPerInch));
  return static_cast<int32_t>(std::clamp<int64_t>(dpi, 0, INT32_MAX));
}

TRect PaperSheetLayout::PhotoRect(int32_t c, int32_t r) const {
  // Neighbouring photos start one photo plus one gap apart. The right and bottom edges lie one
  // past the last pixel, as the copy loop in MakePaperSheet expects.
  const int32_t x = left + c * (photoWidth + gap);
  const int32_t y = top + r * (photoHeight + gap);
  return Rect(x, y, x + photoWidth, y + photoHeight);
}

namespace {

// Lines through the gaps of `count` photos of `size` from `start`, and around them.
std::vector<int32_t> LinesAlong(int32_t start, int32_t size, int32_t gap, int32_t count, int32_t extent) {
  std::vector<int32_t> lines;
  // With start 100, size 300, gap 5 and count 2, half is 2 and the lines fall at 97, 402 and 707.
  // Each photo then has 2 white pixels between it and the line on either side.
  const int32_t half = gap / 2;
  // At least 1, so that with a gap of 0 the line falls just outside the first photo and not on its
  // edge pixels.
  lines.push_back(start - std::max(1, gap - half));
  if (gap > 0)
    for (int32_t i = 1; i < count; ++i) lines.push_back(start + i * (size + gap) - gap + half);
  lines.push_back(start + count * (size + gap) - gap + half);
  // When the block fills the paper the outer lines fall outside it. They are dropped here because
  // MakePaperSheet writes at these positions without a bounds check of its own.
  std::vector<int32_t> onPaper;
  for (int32_t v : lines)
    if (v >= 0 && v < extent) onPaper.push_back(v);
  return onPaper;
}

}  // namespace

std::vector<int32_t> PaperSheetLayout::CutLinesX() const {
  return fits ? LinesAlong(left, photoWidth, gap, cols, width) : std::vector<int32_t>();
}

std::vector<int32_t> PaperSheetLayout::CutLinesY() const {
  return fits ? LinesAlong(top, photoHeight, gap, rows, height) : std::vector<int32_t>();
}

PaperSheetLayout LayOutPaperSheet(const PaperSheetRequest& q) {
  PaperSheetLayout l;
  l.photoWidth = q.photoWidth;
  l.photoHeight = q.photoHeight;
  l.cols = q.cols;
  l.rows = q.rows;
  const long double paperW = q.paper.widthMm, paperH = q.paper.heightMm;
  // Returns a copy of the layout as filled so far, so the fit counts set before the last refusal
  // reach the caller too.
  auto refuse = [&](const QString& why) {
    l.fits = false;
    l.refusal = why;
    return l;
  };
  if (q.photoWidth <= 0 || q.photoHeight <= 0) return refuse(QStringLiteral("There is no photo to lay on the paper"));
  if (!(q.dpi > 0) || !std::isfinite(static_cast<double>(q.dpi)))
    return refuse(QStringLiteral("The photo has no print size (its template's Width is 0), so it cannot be laid on paper"));
  if (!(paperW > 0) || !(paperH > 0))
    return refuse(QStringLiteral("The paper of %1 × %2 mm has no size").arg(Mm(paperW), Mm(paperH)));
  if (q.cols < 1 || q.rows < 1)
    return refuse(QStringLiteral("A sheet for photo paper needs Print Cols and Print Rows of at least 1 (they are %1 and %2)")
                      .arg(q.cols)
                      .arg(q.rows));
  if (q.gapMm < 0) return refuse(QStringLiteral("The gap between photos must not be negative (it is %1 mm)").arg(q.gapMm));

  const int64_t pw = PixelsFor(paperW, q.dpi), ph = PixelsFor(paperH, q.dpi);
  const int64_t gap = PixelsFor(q.gapMm, q.dpi);
  // The signs are tested first, so WithinPixelBudget does not see the -1 that marks an overlarge
  // size; the message shows that side as "?".
  if (pw < 0 || ph < 0 || gap < 0 || !WithinPixelBudget(pw, ph))
    return refuse(QStringLiteral("Paper of %1 × %2 mm at the photo's %3 dots per inch would be %4 × %5 pixels, more than "
                                 "the program can hold (%6)")
                      .arg(Mm(paperW), Mm(paperH))
                      .arg(static_cast<double>(q.dpi), 0, 'f', 0)
                      .arg(pw < 0 ? QStringLiteral("?") : QString::number(pw))
                      .arg(ph < 0 ? QStringLiteral("?") : QString::number(ph))
                      .arg(QString::fromStdString(PixelBudgetText())));
  if (pw < 1 || ph < 1)
    return refuse(QStringLiteral("Paper of %1 × %2 mm is less than a pixel at the photo's density").arg(Mm(paperW), Mm(paperH)));

  // Computed in 64 bits, since a large column count times the photo width can pass the 32-bit
  // range.
  const int64_t blockW = int64_t(q.cols) * q.photoWidth + int64_t(q.cols - 1) * gap;
  const int64_t blockH = int64_t(q.rows) * q.photoHeight + int64_t(q.rows - 1) * gap;
  const bool upright = blockW <= pw && blockH <= ph;
  const bool turned = blockW <= ph && blockH <= pw;
  if (!upright && !turned) {
    const int64_t uprightCount = HowMany(pw, q.photoWidth, gap) * HowMany(ph, q.photoHeight, gap);
    const int64_t turnedCount = HowMany(ph, q.photoWidth, gap) * HowMany(pw, q.photoHeight, gap);
    // Turned must hold strictly more; on a tie the advice is given for the paper as given.
    l.fitTurned = turnedCount > uprightCount;
    l.fitCols = static_cast<int32_t>(HowMany(l.fitTurned ? ph : pw, q.photoWidth, gap));
    l.fitRows = static_cast<int32_t>(HowMany(l.fitTurned ? pw : ph, q.photoHeight, gap));
    const long double photoWmm = q.photoWidth / q.dpi * MmPerInch, photoHmm = q.photoHeight / q.dpi * MmPerInch;
    const QString fit =
        l.fitCols * l.fitRows == 0
            ? QStringLiteral("not even one fits")
            : QStringLiteral("at most %1 fit (%2 across and %3 down on the paper %4 mm wide)")
                  .arg(int64_t(l.fitCols) * l.fitRows)
                  .arg(l.fitCols)
                  .arg(l.fitRows)
                  .arg(Mm(l.fitTurned ? paperH : paperW));
    return refuse(QStringLiteral("%1 × %2 photos of %3 × %4 mm, %5 mm apart, do not fit on paper of %6 × %7 mm either way "
                                 "round: %8")
                      .arg(q.cols)
                      .arg(q.rows)
                      .arg(Mm(photoWmm), Mm(photoHmm))
                      .arg(q.gapMm)
                      .arg(Mm(paperW), Mm(paperH), fit));
  }
  l.fits = true;
  // Upright wins when both orientations fit, because turned is set only if upright failed.
  l.turned = !upright;
  l.paperWidthMm = l.turned ? paperH : paperW;
  l.paperHeightMm = l.turned ? paperW : paperH;
  l.width = static_cast<int32_t>(l.turned ? ph : pw);
  l.height = static_cast<int32_t>(l.turned ? pw : ph);
  l.gap = static_cast<int32_t>(gap);
  // The block fits, so the leftover is not negative. A leftover of 77 pixels puts 38 on the left
  // and 39 on the right.
  l.left = static_cast<int32_t>((l.width - blockW) / 2);
  l.top = static_cast<int32_t>((l.height - blockH) / 2);
  return l;
}

QImage MakePaperSheet(const QImage& photo, const PaperSheetLayout& layout, bool cutLines) {
  if (!layout.fits) throw Error(layout.refusal.toStdString());
  // The copy below reads photoWidth by photoHeight pixels from the photo, so a smaller one would
  // be read past its end.
  if (photo.width() != layout.photoWidth || photo.height() != layout.photoHeight)
    throw Error("The photo is not the size the paper sheet was laid out for");
  QImage sheet = kadrio::NewWorkingImage(layout.width, layout.height);
  const int32_t w = layout.width, h = layout.height;
  for (int32_t y = 0; y < h; ++y) std::memset(sheet.scanLine(y), 0xFF, size_t(w) * 3);

  // Converted once up front, so that rows can be copied as raw bytes at three bytes a pixel.
  const QImage source = photo.format() == kWorkingFormat ? photo : photo.convertToFormat(kWorkingFormat);
  const size_t photoBytes = size_t(layout.photoWidth) * 3;
  for (int32_t r = 0; r < layout.rows; ++r) {
    for (int32_t c = 0; c < layout.cols; ++c) {
      const TRect at = layout.PhotoRect(c, r);
      for (int32_t y = 0; y < layout.photoHeight; ++y)
        std::memcpy(sheet.scanLine(at.Top + y) + size_t(at.Left) * 3, source.constScanLine(y), photoBytes);
    }
  }
  // The lines lie in the gaps or outside the block, so drawing them last covers no photo pixel.
  if (cutLines) {
    for (int32_t x : layout.CutLinesX())
      for (int32_t y = 0; y < h; ++y) std::memset(sheet.scanLine(y) + size_t(x) * 3, kCutLineGrey, 3);
    for (int32_t y : layout.CutLinesY()) std::memset(sheet.scanLine(y), kCutLineGrey, size_t(w) * 3);
  }
  return sheet;
}

}  // namespace kadrio
