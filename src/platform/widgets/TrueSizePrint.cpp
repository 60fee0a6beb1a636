#include "platform/widgets/TrueSizePrint.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <algorithm>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/widgets/Dialogs.h"

namespace kadrio {
namespace {

// The int32 product as a 32-bit machine multiplication gives it (wraps on overflow).
int32_t Int32Product(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(a) * b));
}

// Dots across `mm` millimetres at `dpi`, rounded down.
int32_t DotsFor(int32_t dpi, int32_t mm) {
  return static_cast<int32_t>(Floor(static_cast<long double>(Int32Product(dpi, mm)) / MmPerInch));
}

// Dots across `mm` millimetres at `dpi`, rounded down, for a size that need not be whole.
int32_t DotsForMm(int32_t dpi, long double mm) {
  return static_cast<int32_t>(Floor(static_cast<long double>(dpi) * mm / MmPerInch));
}

// The far edge of a span of `size` centred in `extent`, rounded down.
int32_t FarEdge(int32_t extent, int32_t size) {
  return static_cast<int32_t>(Floor(static_cast<long double>(static_cast<int64_t>(extent) + size) / 2.0L));
}

}  // namespace

TRect TrueSizePrintRect(int32_t dpiX, int32_t dpiY, int32_t horzRes, int32_t vertRes, int32_t widthMm,
                        int32_t heightMm) {
  const int32_t w = DotsFor(dpiX, widthMm);
  const int32_t h = DotsFor(dpiY, heightMm);
  const int32_t right = FarEdge(horzRes, w);
  const int32_t bottom = FarEdge(vertRes, h);
  return Rect(right - w, bottom - h, right, bottom);
}

TRect TrueSizePrintRectMm(int32_t dpiX, int32_t dpiY, int32_t horzRes, int32_t vertRes, long double widthMm,
                          long double heightMm) {
  const int32_t w = DotsForMm(dpiX, widthMm);
  const int32_t h = DotsForMm(dpiY, heightMm);
  const int32_t right = FarEdge(horzRes, w);
  const int32_t bottom = FarEdge(vertRes, h);
  return Rect(right - w, bottom - h, right, bottom);
}

void DrawDibStretched(QPainter& painter, const TRect& rect, const QImage& picture) {
  const int64_t w = static_cast<int64_t>(rect.Right) - rect.Left;
  const int64_t h = static_cast<int64_t>(rect.Bottom) - rect.Top;
  if (picture.isNull() || w == 0 || h == 0) return;

  painter.save();
  // Each picture pixel becomes a block of device pixels: no smoothing, and on a PDF
  // device the pixels are stored with lossless compression instead of JPEG.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setRenderHint(QPainter::LosslessImageRendering, true);
  // A negative width or height mirrors the picture about the rectangle's first edge.
  QTransform mirror;
  mirror.translate(static_cast<qreal>(rect.Left), static_cast<qreal>(rect.Top));
  mirror.scale(w < 0 ? -1.0 : 1.0, h < 0 ? -1.0 : 1.0);
  painter.setTransform(mirror, true);
  const QRectF target(0.0, 0.0, static_cast<qreal>(w < 0 ? -w : w), static_cast<qreal>(h < 0 ? -h : h));
  painter.drawImage(target, picture, QRectF(picture.rect()));
  painter.restore();
}

TRect PaintAtTrueSize(QPainter& painter, const QImage& picture, int32_t widthMm, int32_t heightMm) {
  const QPaintDevice* device = painter.device();
  if (!device) throw Error("There is no device to print on");
  const TRect rect = TrueSizePrintRect(device->logicalDpiX(), device->logicalDpiY(), device->width(),
                                       device->height(), widthMm, heightMm);
  DrawDibStretched(painter, rect, picture);
  return rect;
}

namespace {

// Asks for the printer and runs one print job that draws with `paint`; `propose` sets up the
// page the dialog starts with.
template <class Propose, class Paint>
void RunPrintJob(QWidget* parent, Propose propose, Paint paint) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setFullPage(false);  // coordinates start at the printable area's top left
  propose(printer);
  if (!dialogs::hooks().printerSetup(printer, parent)) return;
  printer.setFullPage(false);

  QPainter painter;
  if (!painter.begin(&printer)) throw Error("The print job could not be started");
  try {
    paint(painter);
  } catch (...) {
    painter.end();
    throw;
  }
  if (!painter.end()) throw Error("The print job could not be finished");
}

}  // namespace

void PrintAtTrueSize(const QImage& picture, int32_t widthMm, int32_t heightMm, QWidget* parent) {
  // A size of 0 or less would print nothing, or a mirrored picture: refuse it before
  // the user is asked anything.
  if (widthMm <= 0 || heightMm <= 0) {
    throw Error(QStringLiteral("Cannot print a photo of %1 × %2 mm: its width and height must be at least 1 mm")
                    .arg(widthMm)
                    .arg(heightMm)
                    .toStdString());
  }
  RunPrintJob(parent, [](QPrinter&) {}, [&](QPainter& painter) { PaintAtTrueSize(painter, picture, widthMm, heightMm); });
}

void ProposePaper(QPrinter& printer, long double widthMm, long double heightMm) {
  const double w = static_cast<double>(widthMm), h = static_cast<double>(heightMm);
  // An exact match only: a standard paper that is merely near would print the sheet off its size.
  const QPageSize paper(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  const QPageLayout::Orientation turn = w > h ? QPageLayout::Landscape : QPageLayout::Portrait;
  // Edge to edge where the printer allows it; else the printer's own margins on that paper.
  if (!printer.setPageLayout(QPageLayout(paper, turn, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter))) {
    printer.setPageSize(paper);
    printer.setPageOrientation(turn);
  }
}

TRect PaintAtTrueSizeMm(QPainter& painter, const QImage& picture, long double widthMm, long double heightMm) {
  const QPaintDevice* device = painter.device();
  if (!device) throw Error("There is no device to print on");
  const TRect rect = TrueSizePrintRectMm(device->logicalDpiX(), device->logicalDpiY(), device->width(),
                                         device->height(), widthMm, heightMm);
  DrawDibStretched(painter, rect, picture);
  return rect;
}

void PrintAtTrueSizeMm(const QImage& picture, long double widthMm, long double heightMm, QWidget* parent) {
  if (!(widthMm >= 1) || !(heightMm >= 1) || widthMm > 100000 || heightMm > 100000) {
    throw Error(QStringLiteral("Cannot print a picture of %1 × %2 mm: its width and height must be at least 1 mm")
                    .arg(static_cast<double>(widthMm), 0, 'f', 1)
                    .arg(static_cast<double>(heightMm), 0, 'f', 1)
                    .toStdString());
  }
  RunPrintJob(parent, [&](QPrinter& printer) { ProposePaper(printer, widthMm, heightMm); },
              [&](QPainter& painter) { PaintAtTrueSizeMm(painter, picture, widthMm, heightMm); });
}

}  // namespace kadrio
