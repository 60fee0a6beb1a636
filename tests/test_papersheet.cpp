// Sheets for photo paper as plain functions: the layout's exact pixels, the sheet's pixels,
// the cut lines, the refusals, and the densities of a photo, a sheet and a paper sheet.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstring>

#include "imaging/PaperSheet.h"
#include "imaging/bitmapstuff.h"
#include "output/PrintDensity.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace kadrio {
namespace {

const PaperSize k4x6{101.6, 152.4};

// A photo whose pixels all differ from white and from the cut lines' grey.
QImage Photo(int w, int h) {
  QImage img(w, h, kWorkingFormat);
  for (int y = 0; y < h; ++y) {
    uchar* row = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = static_cast<uchar>(x % 100);
      row[3 * x + 1] = static_cast<uchar>(y % 100);
      row[3 * x + 2] = static_cast<uchar>((x + y) % 100);
    }
  }
  return img;
}

PaperSheetRequest Request(int w, int h, int framWidth, int cols, int rows, bool cutLines = false) {
  PaperSheetRequest q;
  q.photoWidth = w;
  q.photoHeight = h;
  q.dpi = PhotoDensity(w, framWidth);
  q.paper = k4x6;
  q.gapMm = 2;
  q.cutLines = cutLines;
  q.cols = cols;
  q.rows = rows;
  return q;
}

QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
constexpr QRgb kWhite = 0xFFFFFF, kGrey = 0x808080;

// Every pixel of the sheet is the photo's inside a photo rectangle, grey on a cut line outside
// them, and white elsewhere.
void ExpectSheet(const QImage& sheet, const QImage& photo, const PaperSheetLayout& l, bool cutLines) {
  ASSERT_EQ(sheet.size(), QSize(l.width, l.height));
  const std::vector<int32_t> xs = cutLines ? l.CutLinesX() : std::vector<int32_t>();
  const std::vector<int32_t> ys = cutLines ? l.CutLinesY() : std::vector<int32_t>();
  int wrong = 0;
  for (int y = 0; y < sheet.height(); ++y) {
    for (int x = 0; x < sheet.width(); ++x) {
      QRgb expected = kWhite;
      bool inPhoto = false;
      for (int r = 0; r < l.rows && !inPhoto; ++r)
        for (int c = 0; c < l.cols && !inPhoto; ++c) {
          const TRect p = l.PhotoRect(c, r);
          if (x >= p.Left && x < p.Right && y >= p.Top && y < p.Bottom) {
            expected = At(photo, x - p.Left, y - p.Top);
            inPhoto = true;
          }
        }
      if (!inPhoto && (std::count(xs.begin(), xs.end(), x) || std::count(ys.begin(), ys.end(), y))) expected = kGrey;
      if (At(sheet, x, y) != expected && wrong++ < 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << At(sheet, x, y) << " != " << expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(PaperSheet, UkPhotosFourByTwoLieOnTheTurnedPaper) {
  // 413 x 531 pixels for 35 x 45 mm: 299.72 dpi. 4x6in is 1199 x 1798 pixels, the gap 23.6 -> 24.
  // Four across need 4 * 413 + 3 * 24 = 1724 pixels: only the turned paper holds them.
  const QImage photo = Photo(413, 531);
  const PaperSheetLayout l = LayOutPaperSheet(Request(413, 531, 35, 4, 2, true));
  ASSERT_TRUE(l.fits) << l.refusal.toStdString();
  EXPECT_TRUE(l.turned);
  EXPECT_EQ(l.width, 1798);
  EXPECT_EQ(l.height, 1199);
  EXPECT_EQ(l.gap, 24);
  EXPECT_DOUBLE_EQ(static_cast<double>(l.paperWidthMm), 152.4);
  EXPECT_DOUBLE_EQ(static_cast<double>(l.paperHeightMm), 101.6);
  // (1798 - 1724) / 2 = 37; (1199 - 1086) / 2 = 56.5 -> 56, the odd pixel to the bottom.
  EXPECT_EQ(l.left, 37);
  EXPECT_EQ(l.top, 56);
  EXPECT_EQ(l.PhotoRect(0, 0), Rect(37, 56, 450, 587));
  EXPECT_EQ(l.PhotoRect(1, 0), Rect(474, 56, 887, 587));
  EXPECT_EQ(l.PhotoRect(3, 1), Rect(1348, 611, 1761, 1142));
  // Lines 12 pixels into each gap, and as far outside the block.
  EXPECT_EQ(l.CutLinesX(), (std::vector<int32_t>{25, 462, 899, 1336, 1773}));
  EXPECT_EQ(l.CutLinesY(), (std::vector<int32_t>{44, 599, 1154}));

  const QImage sheet = MakePaperSheet(photo, l, true);
  EXPECT_EQ(sheet.format(), kWorkingFormat);
  ExpectSheet(sheet, photo, l, true);
  // Saved at the paper's size: 1798 pixels over 152.4 mm.
  EXPECT_EQ(PaperSheetDpi(sheet.width(), l.paperWidthMm), 300);
}

TEST(PaperSheet, UsaPhotosOneByTwoLieOnThePaperAsGiven) {
  // 602 x 602 pixels for 51 x 51 mm: 299.82 dpi, 4x6in is 1199 x 1799, the gap 24.
  const QImage photo = Photo(602, 602);
  const PaperSheetLayout l = LayOutPaperSheet(Request(602, 602, 51, 1, 2));
  ASSERT_TRUE(l.fits) << l.refusal.toStdString();
  EXPECT_FALSE(l.turned);
  EXPECT_EQ(QSize(l.width, l.height), QSize(1199, 1799));
  // (1199 - 602) / 2 = 298.5 -> 298 and (1799 - 1228) / 2 = 285.5 -> 285: the right and bottom
  // margins are a pixel wider.
  EXPECT_EQ(l.PhotoRect(0, 0), Rect(298, 285, 900, 887));
  EXPECT_EQ(l.PhotoRect(0, 1), Rect(298, 911, 900, 1513));
  EXPECT_EQ(l.width - 900 - 298, 1);
  EXPECT_EQ(l.height - 1513 - 285, 1);

  const QImage sheet = MakePaperSheet(photo, l, false);
  ExpectSheet(sheet, photo, l, false);
  EXPECT_EQ(PaperSheetDpi(sheet.width(), l.paperWidthMm), 300);  // 1199 / 4 in = 299.8
}

TEST(PaperSheet, BothOrientationsHoldingTakesThePaperAsGiven) {
  const PaperSheetLayout l = LayOutPaperSheet(Request(413, 531, 35, 1, 1));
  ASSERT_TRUE(l.fits);
  EXPECT_FALSE(l.turned);
  EXPECT_EQ(QSize(l.width, l.height), QSize(1199, 1798));
}

TEST(PaperSheet, NoGapLeavesOutTheLinesBetweenThePhotos) {
  PaperSheetRequest q = Request(413, 531, 35, 2, 2, true);
  q.gapMm = 0;
  const PaperSheetLayout l = LayOutPaperSheet(q);
  ASSERT_TRUE(l.fits);
  EXPECT_EQ(l.gap, 0);
  // Block 826 x 1062 on 1199 x 1798: left 186, top 368; lines just outside it only.
  EXPECT_EQ(l.PhotoRect(1, 1), Rect(599, 899, 1012, 1430));
  EXPECT_EQ(l.CutLinesX(), (std::vector<int32_t>{185, 1012}));
  EXPECT_EQ(l.CutLinesY(), (std::vector<int32_t>{367, 1430}));
  ExpectSheet(MakePaperSheet(Photo(413, 531), l, true), Photo(413, 531), l, true);
}

TEST(PaperSheet, LinesOffThePaperAreLeftOut) {
  // A photo exactly as wide as the paper: no room for the lines at its sides.
  PaperSheetRequest q = Request(1199, 100, 101, 1, 1, true);
  q.dpi = 1199 / (101.6L / MmPerInch);
  const PaperSheetLayout l = LayOutPaperSheet(q);
  ASSERT_TRUE(l.fits);
  EXPECT_EQ(l.width, 1199);
  EXPECT_EQ(l.left, 0);
  EXPECT_TRUE(l.CutLinesX().empty());
  EXPECT_EQ(l.CutLinesY().size(), 2u);
}

struct RefusalCase {
  const char* name;
  PaperSheetRequest request;
  const char* message;  // the start of the refusal
};

TEST(PaperSheet, RefusesWithAClearMessageAndAllocatesNothing) {
  auto with = [](PaperSheetRequest q, auto change) {
    change(q);
    return q;
  };
  const PaperSheetRequest uk = Request(413, 531, 35, 4, 2);
  const RefusalCase cases[] = {
      {"four by three do not fit", with(uk, [](auto& q) { q.rows = 3; }),
       "4 × 3 photos of 35.0 × 45.0 mm, 2 mm apart, do not fit on paper of 101.6 × 152.4 mm either way round: at "
       "most 8 fit (4 across and 2 down on the paper 152.4 mm wide)"},
      {"nothing fits", with(uk, [](auto& q) { q.paper = PaperSize{20, 20}; }),
       "4 × 2 photos of 35.0 × 45.0 mm, 2 mm apart, do not fit on paper of 20.0 × 20.0 mm either way round: not "
       "even one fits"},
      {"no columns", with(uk, [](auto& q) { q.cols = 0; }),
       "A sheet for photo paper needs Print Cols and Print Rows of at least 1 (they are 0 and 2)"},
      {"negative rows", with(uk, [](auto& q) { q.rows = -1; }),
       "A sheet for photo paper needs Print Cols and Print Rows of at least 1 (they are 4 and -1)"},
      {"negative gap", with(uk, [](auto& q) { q.gapMm = -1; }), "The gap between photos must not be negative (it is -1 mm)"},
      {"no density", with(uk, [](auto& q) { q.dpi = PhotoDensity(413, 0); }), "The photo has no print size"},
      {"no photo", with(uk, [](auto& q) { q.photoWidth = 0; }), "There is no photo to lay on the paper"},
      {"a side past 65535", with(uk, [](auto& q) { q.dpi = 3000; q.paper = PaperSize{1000, 1000}; }),
       "Paper of 1000.0 × 1000.0 mm at the photo's 3000 dots per inch would be 118110 × 118110 pixels, more than the "
       "program can hold"},
      {"past the pixel budget", with(uk, [](auto& q) { q.dpi = 600; q.paper = PaperSize{1000, 1000}; }),
       "Paper of 1000.0 × 1000.0 mm at the photo's 600 dots per inch would be 23622 × 23622 pixels, more than the "
       "program can hold (at most 65535 pixels a side and 256 megapixels)"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PaperSheetLayout l = LayOutPaperSheet(c.request);
    EXPECT_FALSE(l.fits);
    EXPECT_TRUE(l.refusal.startsWith(QString::fromUtf8(c.message))) << l.refusal.toStdString();
    EXPECT_EQ(l.width, 0);
    EXPECT_TRUE(l.CutLinesX().empty());
    try {
      MakePaperSheet(Photo(4, 4), l, false);
      ADD_FAILURE() << "a sheet was made";
    } catch (const Error& e) {
      EXPECT_EQ(QString::fromStdString(e.what()), l.refusal);
    }
  }
}

TEST(PaperSheet, HowManyFitCountsEachOrientation) {
  PaperSheetRequest q = Request(413, 531, 35, 9, 9);
  PaperSheetLayout l = LayOutPaperSheet(q);
  ASSERT_FALSE(l.fits);
  // As given: (1199 + 24) / 437 = 2 across, (1798 + 24) / 555 = 3 down: 6. Turned: 4 x 2 = 8.
  EXPECT_TRUE(l.fitTurned);
  EXPECT_EQ(l.fitCols, 4);
  EXPECT_EQ(l.fitRows, 2);
  // Tall photos: as given holds more.
  q = Request(300, 800, 25, 9, 9);
  l = LayOutPaperSheet(q);
  ASSERT_FALSE(l.fits);
  EXPECT_FALSE(l.fitTurned);
}

TEST(PrintDensity, FollowsWhatThePictureIs) {
  const PictureState single, sheet{PictureKind::Sheet}, paper{PictureKind::PaperSheet, 152.4L, 101.6L};
  struct Case {
    const char* name;
    PictureState state;
    int32_t width, cols, framWidth;
    int32_t dpi;
  };
  const Case cases[] = {
      {"photo 413 over 35 mm", single, 413, 4, 35, 300},    // 299.72
      {"photo 362 over 35 mm", single, 362, 4, 35, 263},    // 262.71
      {"sheet 1652 over 4 x 35 mm", sheet, 1652, 4, 35, 300},
      {"sheet 413 over 4 x 35 mm", sheet, 413, 4, 35, 75},  // what a single photo got before
      {"paper 1798 over 152.4 mm", paper, 1798, 4, 35, 300},  // 299.67
      {"paper 1200 over 152.4 mm", paper, 1200, 4, 35, 200},
      {"nearest", single, 254, 1, 25, 258},  // 254 / (25 / 25.3999996) = 258.06
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureDensity d = DensityOf(c.state, c.width, c.cols, c.framWidth);
    EXPECT_EQ(d.dpi, c.dpi);
    EXPECT_TRUE(d.reason.isEmpty());
  }
  EXPECT_FALSE(DensityOf(single, 413, 4, 0).reason.isEmpty());
  EXPECT_FALSE(DensityOf(sheet, 413, 0, 35).reason.isEmpty());
  EXPECT_TRUE(DensityOf(single, 413, 0, 35).reason.isEmpty());  // Cols does not matter to a photo
  EXPECT_NEAR(static_cast<double>(ExactDensityOf(single, 413, 4, 35)), 413 * 25.3999996 / 35, 1e-9);
  EXPECT_NEAR(static_cast<double>(ExactDensityOf(sheet, 1652, 4, 35)), 413 * 25.3999996 / 35, 1e-9);
  EXPECT_NEAR(static_cast<double>(ExactDensityOf(paper, 1798, 4, 35)), 1798 / 6.0000001, 1e-6);
}

}  // namespace
}  // namespace kadrio
