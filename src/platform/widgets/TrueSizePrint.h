#pragma once
// Printing the picture at its true size in millimetres, centred on the printable area.
#include <QImage>
#include <cstdint>

#include "platform/types.h"

class QPainter;
class QPrinter;
class QWidget;

namespace kadrio {

// The device rectangle, in pixels of the printable area (origin at its top left), in
// which a picture of widthMm x heightMm prints at its true size, centred:
//   w = Floor(dpiX * widthMm / MmPerInch), h likewise with dpiY and heightMm
//   (32-bit products, divided at extended precision),
//   right = Floor((horzRes + w) / 2), bottom = Floor((vertRes + h) / 2),
//   left = right - w, top = bottom - h.
// When the spare width is odd the right margin is the wider one by a pixel, and the
// bottom margin likewise. 600 dpi, 4800 x 6814, 35 x 45 mm -> (1987, 2876, 2813, 3938).
TRect TrueSizePrintRect(int32_t dpiX, int32_t dpiY, int32_t horzRes, int32_t vertRes, int32_t widthMm,
                        int32_t heightMm);

// The same with the size in millimetres at extended precision (a paper of 101.6 mm):
//   w = Floor(dpiX * widthMm / MmPerInch), h likewise, centred by the same rule. For whole
// millimetres it gives TrueSizePrintRect's figures.
TRect TrueSizePrintRectMm(int32_t dpiX, int32_t dpiY, int32_t horzRes, int32_t vertRes, long double widthMm,
                          long double heightMm);

// Draws the whole picture stretched into `rect` of the painter's device, pixel for pixel
// without smoothing. A rectangle with a negative width or height draws the picture
// mirrored in that direction; an empty one draws nothing. On a PDF device the picture
// is stored losslessly (Flate), never as JPEG.
void DrawDibStretched(QPainter& painter, const TRect& rect, const QImage& picture);

// Draws the picture at widthMm x heightMm centred on the painter's device, using the
// device's own horizontal and vertical dots per inch and its size in pixels; returns
// the rectangle drawn into. The painter's coordinates must be the device's pixels.
TRect PaintAtTrueSize(QPainter& painter, const QImage& picture, int32_t widthMm, int32_t heightMm);

// Asks for the printer (through the printer-setup hook; cancelling prints nothing) and
// prints the picture at widthMm x heightMm, centred on the printable area. Sizes of 0
// or less are refused with an Error before any dialog. The print job is always ended,
// also when drawing fails; a job that cannot be started or finished throws Error.
void PrintAtTrueSize(const QImage& picture, int32_t widthMm, int32_t heightMm, QWidget* parent);

// PaintAtTrueSize and PrintAtTrueSize for a size in extended-precision millimetres
// (TrueSizePrintRectMm), for paper sheets: the printer dialog starts on that paper
// (ProposePaper). Sizes below 1 mm are refused before any dialog.
TRect PaintAtTrueSizeMm(QPainter& painter, const QImage& picture, long double widthMm, long double heightMm);
void PrintAtTrueSizeMm(const QImage& picture, long double widthMm, long double heightMm, QWidget* parent);

// Sets `printer` to a page of widthMm x heightMm (a standard paper where it is exactly one),
// turned landscape when wider than high, without margins where the printer allows it.
void ProposePaper(QPrinter& printer, long double widthMm, long double heightMm);

}  // namespace kadrio
