// True-size printing: the rectangle arithmetic, drawing on a device with different
// horizontal and vertical resolutions, and whole print jobs written to PDF files through
// QPrinter, measured with poppler's pdfimages and pdftoppm.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/TrueSizePrint.h"

namespace kadrio {
namespace {

// A colourful picture, darker than light grey everywhere so its box shows on white
// paper, with neighbouring pixels that differ.
QImage Picture(int width, int height) {
  QImage image(width, height, QImage::Format_BGR888);
  for (int y = 0; y < height; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x + 0] = static_cast<uchar>((x + 3 * y) % 120);  // blue
      row[3 * x + 1] = static_cast<uchar>((7 * x + y) % 150);  // green
      row[3 * x + 2] = static_cast<uchar>((x * y) % 180);      // red
    }
  }
  return image;
}

// ---------------------------------------------------------------------------------

struct RectCase {
  const char* name;
  int32_t dpiX, dpiY, horzRes, vertRes, widthMm, heightMm;
  TRect expected;
};

TEST(TrueSizePrintRect, CentresTheTrueSizeOnThePrintableArea) {
  const RectCase cases[] = {
      // 826 x 1062 dots, centred on 4800 x 6814.
      {"600 dpi photo", 600, 600, 4800, 6814, 35, 45, Rect(1987, 2876, 2813, 3938)},
      // One spare pixel more: it goes to the right and bottom margins.
      {"odd spare pixels", 600, 600, 4801, 6815, 35, 45, Rect(1987, 2876, 2813, 3938)},
      // 10500 / 25.3999996 = 413.39 -> 413; 13500 / 25.3999996 = 531.50 -> 531.
      {"300 dpi photo", 300, 300, 2400, 3300, 35, 45, Rect(993, 1384, 1406, 1915)},
      // Each direction with its own resolution: 826 across, 531 down.
      {"600 x 300 dpi", 600, 300, 4800, 3407, 35, 45, Rect(1987, 1438, 2813, 1969)},
      {"300 x 600 dpi", 300, 600, 2400, 6814, 35, 45, Rect(993, 2876, 1406, 3938)},
      // A tiled sheet of 4 x 2 photos: 140 x 90 mm is 3307 x 2125 dots.
      {"600 dpi sheet", 600, 600, 4800, 6814, 140, 90, Rect(746, 2344, 4053, 4469)},
      // Larger than the printable area: still centred, running off both sides.
      {"too large", 600, 600, 500, 500, 35, 45, Rect(-163, -281, 663, 781)},
      // Rounding is toward minus infinity throughout: -127 / 25.3999996 = -5.00000008 -> -6,
      // and (1 - 6) / 2 = -2.5 -> -3.
      {"negative sizes", 127, 127, 1, 1, -1, -1, Rect(3, 3, -3, -3)},
      // The inch is 25.3999996 mm, not 25.4: 5 x 5080005 = 25400025 gives 1000001.0000000157
      // dots where 25.4 would give 1000000.98.
      {"the program's inch", 5, 5, 0, 0, 5080005, 5080005, Rect(-500001, -500001, 500000, 500000)},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRect r = TrueSizePrintRect(c.dpiX, c.dpiY, c.horzRes, c.vertRes, c.widthMm, c.heightMm);
    EXPECT_EQ(r.Left, c.expected.Left);
    EXPECT_EQ(r.Top, c.expected.Top);
    EXPECT_EQ(r.Right, c.expected.Right);
    EXPECT_EQ(r.Bottom, c.expected.Bottom);
  }
}

TEST(TrueSizePrintRectMm, FractionalMillimetresByTheSameRules) {
  // 4 x 6 in paper at 300 dpi: 300 * 101.6 / 25.3999996 = 1200.0000189 -> 1200 and
  // 1800.0000283 -> 1800; on 2400 x 3300 the spare 1200 and 1500 halve evenly.
  EXPECT_EQ(TrueSizePrintRectMm(300, 300, 2400, 3300, 101.6L, 152.4L), Rect(600, 750, 1800, 2550));
  // Turned, at 600 x 300 dpi: 3600 across, 600 down; the odd spare pixel goes right and down.
  EXPECT_EQ(TrueSizePrintRectMm(600, 300, 4801, 1601, 152.4L, 50.8L), Rect(600, 500, 4200, 1100));
  // Whole millimetres give the figures of the whole-millimetre rule.
  const RectCase whole[] = {
      {"600 dpi photo", 600, 600, 4800, 6814, 35, 45, {}},
      {"odd spare pixels", 600, 600, 4801, 6815, 35, 45, {}},
      {"600 x 300 dpi", 600, 300, 4800, 3407, 35, 45, {}},
      {"too large", 600, 600, 500, 500, 35, 45, {}},
      {"negative sizes", 127, 127, 1, 1, -1, -1, {}},
  };
  for (const RectCase& c : whole) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TrueSizePrintRectMm(c.dpiX, c.dpiY, c.horzRes, c.vertRes, c.widthMm, c.heightMm),
              TrueSizePrintRect(c.dpiX, c.dpiY, c.horzRes, c.vertRes, c.widthMm, c.heightMm));
  }
}

TEST(TrueSizePrintRect, RightAndBottomMarginsTakeTheOddPixel) {
  for (int32_t horz = 4800; horz < 4804; ++horz) {
    const TRect r = TrueSizePrintRect(600, 600, horz, horz, 35, 35);
    const int32_t leftMargin = r.Left, rightMargin = horz - r.Right;
    EXPECT_EQ(r.Width(), 826);
    EXPECT_EQ(rightMargin - leftMargin, (horz - 826) % 2) << horz;
    EXPECT_EQ(horz - r.Bottom - r.Top, (horz - 826) % 2) << horz;
  }
}

// ---------------------------------------------------------------------------------

QImage WhiteCanvas(int width, int height, int dpiX, int dpiY) {
  QImage canvas(width, height, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  canvas.setDotsPerMeterX(qRound(dpiX / 0.0254));
  canvas.setDotsPerMeterY(qRound(dpiY / 0.0254));
  return canvas;
}

TEST(PaintAtTrueSize, UsesEachDirectionsOwnResolutionWithoutSmoothing) {
  QImage canvas = WhiteCanvas(1000, 2000, 300, 600);
  ASSERT_EQ(canvas.logicalDpiX(), 300);
  ASSERT_EQ(canvas.logicalDpiY(), 600);
  const QImage picture = Picture(35, 45);
  TRect r;
  {
    QPainter painter(&canvas);
    r = PaintAtTrueSize(painter, picture, 35, 45);
  }
  // 413 dots across at 300 dpi, 1062 down at 600 dpi, centred.
  EXPECT_EQ(r, Rect(293, 469, 706, 1531));

  QSet<QRgb> colours;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
  int outside = 0, blended = 0;
  for (int y = 0; y < canvas.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    for (int x = 0; x < canvas.width(); ++x) {
      const bool in = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      if (!in && row[x] != qRgb(255, 255, 255)) ++outside;
      if (in && !colours.contains(row[x] | 0xFF000000u)) ++blended;
    }
  }
  EXPECT_EQ(outside, 0) << "pixels drawn outside the rectangle";
  EXPECT_EQ(blended, 0) << "pixels that are not one of the picture's own colours";
  // Each picture pixel lands where the stretch puts it.
  for (int sy = 0; sy < picture.height(); sy += 4) {
    for (int sx = 0; sx < picture.width(); sx += 3) {
      const int dx = r.Left + static_cast<int>((sx + 0.5) * r.Width() / picture.width());
      const int dy = r.Top + static_cast<int>((sy + 0.5) * r.Height() / picture.height());
      ASSERT_EQ(canvas.pixel(dx, dy), picture.pixel(sx, sy)) << sx << "," << sy;
    }
  }
}

TEST(DrawDibStretched, NegativeSizesMirrorAndEmptyRectanglesDrawNothing) {
  QImage picture(2, 1, QImage::Format_BGR888);
  picture.setPixel(0, 0, qRgb(255, 0, 0));
  picture.setPixel(1, 0, qRgb(0, 0, 255));
  QImage canvas = WhiteCanvas(20, 10, 96, 96);
  {
    QPainter painter(&canvas);
    DrawDibStretched(painter, Rect(10, 0, 0, 10), picture);  // width -10: mirrored into 0..10
    DrawDibStretched(painter, Rect(15, 0, 15, 10), picture);  // empty
  }
  EXPECT_EQ(canvas.pixel(2, 5), qRgb(0, 0, 255));
  EXPECT_EQ(canvas.pixel(7, 5), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.pixel(15, 5), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.pixel(12, 5), qRgb(255, 255, 255));
}

// ---------------------------------------------------------------------------------

// Letter paper with unequal margins, so centring on the printable area and centring
// on the sheet of paper are told apart (they differ by 9 points each way).
constexpr double kPageWidthPt = 612, kPageHeightPt = 792;
const QMarginsF kMarginsPt(36, 72, 18, 54);  // left, top, right, bottom

struct ProcessResult {
  bool ok = false;
  QString output;
};

ProcessResult RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  ProcessResult result;
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  result.output = QString::fromLocal8Bit(process.readAllStandardOutput());
  return result;
}

struct PdfImage {
  int width = 0, height = 0;
  QString enc, interp;
  int xPpi = 0, yPpi = 0;
};

// What the printer set-up saw, as device pixels of the printable area and dots per inch.
struct PrinterSeen {
  int calls = 0;
  int width = 0, height = 0, dpiX = 0, dpiY = 0, physicalDpiX = 0, physicalDpiY = 0;
};

class PrintToPdf : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  PrinterSeen seen;

  void SetUp() override {
    QImageReader::setAllocationLimit(512);  // a Letter page at 600 dpi is past the default
    if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
      GTEST_SKIP() << "poppler-utils (pdfimages, pdftoppm) is not installed";
  }
  void TearDown() override { dialogs::ResetHooks(); }

  // The printer dialog answered by choosing a PDF file at `dpi` dots per inch.
  void ChoosePdf(const QString& path, int dpi, bool accept = true) {
    dialogs::hooks().printerSetup = [this, path, dpi, accept](QPrinter& printer, QWidget*) {
      ++seen.calls;
      printer.setOutputFileName(path);
      printer.setResolution(dpi);
      printer.setPageSize(QPageSize(QPageSize::Letter));
      printer.setPageMargins(kMarginsPt, QPageLayout::Point);
      seen.width = printer.width();
      seen.height = printer.height();
      seen.dpiX = printer.logicalDpiX();
      seen.dpiY = printer.logicalDpiY();
      seen.physicalDpiX = printer.physicalDpiX();
      seen.physicalDpiY = printer.physicalDpiY();
      return accept;
    };
  }

  std::vector<PdfImage> ListImages(const QString& pdf) {
    std::vector<PdfImage> images;
    const ProcessResult r = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_TRUE(r.ok) << "pdfimages -list failed";
    const QStringList lines = r.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 2; i < lines.size(); ++i) {  // after the heading and its rule
      const QStringList f = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (f.size() < 14 || f[2] != QLatin1String("image")) continue;
      images.push_back({f[3].toInt(), f[4].toInt(), f[8], f[9], f[12].toInt(), f[13].toInt()});
    }
    return images;
  }

  // The page rendered at `dpi`, in grey, without anti-aliasing.
  QImage Render(const QString& pdf, int dpi) {
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const ProcessResult r = RunTool(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                 QStringLiteral("-aa"), QStringLiteral("no"), QStringLiteral("-aaVector"),
                                 QStringLiteral("no"), QStringLiteral("-singlefile"), pdf, prefix});
    EXPECT_TRUE(r.ok) << "pdftoppm failed";
    return QImage(prefix + QStringLiteral(".pgm"));
  }

  // The box of everything darker than the paper, in rendered pixels (right/bottom exclusive).
  static TRect InkBox(const QImage& page) {
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    TRect box{grey.width(), grey.height(), 0, 0};
    for (int y = 0; y < grey.height(); ++y) {
      const uchar* row = grey.constScanLine(y);
      for (int x = 0; x < grey.width(); ++x) {
        if (row[x] >= 240) continue;
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
    }
    return box;
  }

  // Prints `picture` at widthMm x heightMm to a PDF at `dpi` and checks where it landed.
  void PrintAndMeasure(const QImage& picture, int widthMm, int heightMm, int dpi) {
    SCOPED_TRACE(testing::Message() << widthMm << " x " << heightMm << " mm at " << dpi << " dpi");
    const QString pdf = dir.filePath(QStringLiteral("print-%1.pdf").arg(dpi));
    ChoosePdf(pdf, dpi);
    PrintAtTrueSize(picture, widthMm, heightMm, nullptr);
    ASSERT_EQ(seen.calls, 1);
    ASSERT_TRUE(QFile::exists(pdf));

    // The printer is the printable area in device pixels at the chosen resolution.
    const double dotsPerPt = dpi / 72.0;
    EXPECT_EQ(seen.dpiX, dpi);
    EXPECT_EQ(seen.dpiY, dpi);
    EXPECT_EQ(seen.width, qRound((kPageWidthPt - kMarginsPt.left() - kMarginsPt.right()) * dotsPerPt));
    EXPECT_EQ(seen.height, qRound((kPageHeightPt - kMarginsPt.top() - kMarginsPt.bottom()) * dotsPerPt));
    const TRect expected = TrueSizePrintRect(dpi, dpi, seen.width, seen.height, widthMm, heightMm);

    // One image, the picture's own pixels, stored losslessly and not interpolated.
    const std::vector<PdfImage> images = ListImages(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, picture.width());
    EXPECT_EQ(images[0].height, picture.height());
    EXPECT_EQ(images[0].enc.toStdString(), "image");  // Flate, not "jpeg"
    EXPECT_EQ(images[0].interp.toStdString(), "no");
    EXPECT_EQ(images[0].xPpi, qRound(picture.width() * dpi / double(expected.Width())));
    EXPECT_EQ(images[0].yPpi, qRound(picture.height() * dpi / double(expected.Height())));

    const QString prefix = dir.filePath(QStringLiteral("img"));
    ASSERT_TRUE(RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, prefix}).ok);
    const QImage stored(prefix + QStringLiteral("-000.png"));
    ASSERT_FALSE(stored.isNull());
    EXPECT_TRUE(stored.convertToFormat(QImage::Format_RGB888) == picture.convertToFormat(QImage::Format_RGB888))
        << "the picture was not stored losslessly";

    // Rendered at the printer's resolution, the picture covers exactly the rectangle,
    // offset by the margins.
    const QImage page = Render(pdf, dpi);
    ASSERT_FALSE(page.isNull());
    const TRect box = InkBox(page);
    const int offX = qRound(kMarginsPt.left() * dotsPerPt), offY = qRound(kMarginsPt.top() * dotsPerPt);
    EXPECT_NEAR(box.Left, expected.Left + offX, 1);
    EXPECT_NEAR(box.Top, expected.Top + offY, 1);
    EXPECT_NEAR(box.Right, expected.Right + offX, 1);
    EXPECT_NEAR(box.Bottom, expected.Bottom + offY, 1);

    // In millimetres: the true size to within a device pixel, centred on the printable
    // area (not on the paper) to within a device pixel.
    const double mmPerDot = 25.4 / dpi;
    EXPECT_NEAR(box.Width() * mmPerDot, widthMm, 1.5 * mmPerDot);
    EXPECT_NEAR(box.Height() * mmPerDot, heightMm, 1.5 * mmPerDot);
    const double ptToMm = 25.4 / 72.0;
    const double areaCentreX = (kMarginsPt.left() + (kPageWidthPt - kMarginsPt.left() - kMarginsPt.right()) / 2) * ptToMm;
    const double areaCentreY = (kMarginsPt.top() + (kPageHeightPt - kMarginsPt.top() - kMarginsPt.bottom()) / 2) * ptToMm;
    EXPECT_NEAR((box.Left + box.Right) / 2.0 * mmPerDot, areaCentreX, 1.5 * mmPerDot);
    EXPECT_NEAR((box.Top + box.Bottom) / 2.0 * mmPerDot, areaCentreY, 1.5 * mmPerDot);
    EXPECT_GT(std::abs(areaCentreX - kPageWidthPt / 2 * ptToMm), 3.0);  // the two centres do differ
  }
};

TEST_F(PrintToPdf, APhotoPrintsAt35By45MillimetresCentred) {
  for (int dpi : {300, 600}) {
    seen = PrinterSeen{};
    PrintAndMeasure(Picture(413, 531), 35, 45, dpi);
  }
}

TEST_F(PrintToPdf, ATiledSheetPrintsAtItsSize) {
  // Four photos across and two down: 140 x 90 mm.
  PrintAndMeasure(Picture(1652, 1062), 35 * 4, 45 * 2, 300);
}

// A sheet for 4 x 6 in photo paper is proposed on that paper, turned as the sheet is, edge to
// edge: printed to a PDF as the dialog offers it, the page is the paper and the sheet covers it.
TEST_F(PrintToPdf, APaperSheetIsProposedOnItsPaper) {
  struct Case {
    long double widthMm, heightMm;
    QPageLayout::Orientation turn;
    QSize pageAt300;  // 0 x 0: the page is given in whole points, so a paper of whole mm is a little off
  } cases[] = {{152.4L, 101.6L, QPageLayout::Landscape, QSize(1800, 1200)},
               {101.6L, 152.4L, QPageLayout::Portrait, QSize(1200, 1800)},
               {105.0L, 148.0L, QPageLayout::Portrait, QSize()}};  // A6
  for (const Case& c : cases) {
    SCOPED_TRACE(double(c.widthMm));
    const QString pdf = dir.filePath(QStringLiteral("paper-%1.pdf").arg(double(c.widthMm)));
    QPageLayout proposed;
    dialogs::hooks().printerSetup = [&](QPrinter& printer, QWidget*) {
      proposed = printer.pageLayout();
      printer.setOutputFileName(pdf);  // "Print to file" with what the dialog proposed
      printer.setResolution(300);
      return true;
    };
    const QImage sheet = Picture(int(std::lround(c.widthMm / 25.4L * 300)), int(std::lround(c.heightMm / 25.4L * 300)));
    PrintAtTrueSizeMm(sheet, c.widthMm, c.heightMm, nullptr);
    EXPECT_EQ(proposed.orientation(), c.turn);
    const QSizeF mm = proposed.fullRect(QPageLayout::Millimeter).size();
    EXPECT_NEAR(mm.width(), double(c.widthMm), 0.2);
    EXPECT_NEAR(mm.height(), double(c.heightMm), 0.2);
    EXPECT_EQ(proposed.margins(QPageLayout::Millimeter), QMarginsF(0, 0, 0, 0));
    const QImage page = Render(pdf, 300);
    ASSERT_FALSE(page.isNull());
    const QSize expected = c.pageAt300.isEmpty() ? (proposed.fullRectPoints().size() * 300 + QSize(36, 36)) / 72
                                                 : c.pageAt300;
    EXPECT_NEAR(page.width(), expected.width(), 1);
    EXPECT_NEAR(page.height(), expected.height(), 1);
    // The sheet covers the page to within a dot on each side.
    const TRect ink = InkBox(page);
    EXPECT_LE(ink.Left, 1);
    EXPECT_LE(ink.Top, 1);
    EXPECT_GE(ink.Right, page.width() - 1);
    EXPECT_GE(ink.Bottom, page.height() - 1);
  }
}

// A single photo keeps the printer's own page: only a paper sheet proposes one.
TEST_F(PrintToPdf, APhotoKeepsThePrintersOwnPage) {
  QPageLayout proposed, ownPage;
  dialogs::hooks().printerSetup = [&](QPrinter& printer, QWidget*) {
    proposed = printer.pageLayout();
    return false;
  };
  PrintAtTrueSize(Picture(413, 531), 35, 45, nullptr);
  ownPage = QPrinter(QPrinter::HighResolution).pageLayout();
  EXPECT_TRUE(proposed.pageSize().isEquivalentTo(ownPage.pageSize()));
  EXPECT_EQ(proposed.orientation(), ownPage.orientation());
}

TEST_F(PrintToPdf, CancellingThePrinterDialogPrintsNothing) {
  const QString pdf = dir.filePath(QStringLiteral("cancelled.pdf"));
  ChoosePdf(pdf, 300, /*accept=*/false);
  PrintAtTrueSize(Picture(413, 531), 35, 45, nullptr);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintToPdf, SizesOfZeroOrLessAreRefusedBeforeTheDialog) {
  const QString pdf = dir.filePath(QStringLiteral("refused.pdf"));
  ChoosePdf(pdf, 300);
  const std::pair<int, int> sizes[] = {{0, 45}, {35, 0}, {-35, 45}, {35, -45}, {0, 0}};
  for (const auto& [w, h] : sizes) {
    try {
      PrintAtTrueSize(Picture(413, 531), w, h, nullptr);
      ADD_FAILURE() << w << " x " << h << " mm was printed";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(std::to_string(w) + " × " + std::to_string(h) + " mm"), std::string::npos) << message;
    }
  }
  EXPECT_EQ(seen.calls, 0);
  EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintToPdf, PaperSizesBelowOneMillimetreAreRefusedBeforeTheDialog) {
  const QString pdf = dir.filePath(QStringLiteral("refused-mm.pdf"));
  ChoosePdf(pdf, 300);
  for (const auto& [w, h] : {std::pair{0.5L, 100.0L}, std::pair{100.0L, 0.0L}, std::pair{-101.6L, 152.4L}}) {
    EXPECT_THROW(PrintAtTrueSizeMm(Picture(10, 10), w, h, nullptr), Error);
  }
  EXPECT_EQ(seen.calls, 0);
  EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintToPdf, QPrinterGivesAPdfOneResolutionForBothDirections) {
  // QPrinter has a single resolution; for a PDF its logical dots per inch are that value
  // in both directions. (Its physical dots per inch stay at a fixed 1200 whatever the
  // resolution, which is why the printing uses the logical values.) Different horizontal
  // and vertical resolutions are covered by PaintAtTrueSize on a raster device above.
  const QString pdf = dir.filePath(QStringLiteral("dpi.pdf"));
  ChoosePdf(pdf, 600);
  PrintAtTrueSize(Picture(10, 10), 10, 10, nullptr);
  EXPECT_EQ(seen.dpiX, 600);
  EXPECT_EQ(seen.dpiY, 600);
}

}  // namespace
}  // namespace kadrio
