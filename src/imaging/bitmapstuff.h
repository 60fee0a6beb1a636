#pragma once
// Pixel operations on the working picture: a QImage in Format_BGR888 (24 bits a pixel,
// blue, green, red; rows padded to four bytes; row 0 at the top; pixels shared until written).
// Every routine converts its picture to that format first and leaves it so.
#include <QImage>
#include <cstdint>

#include "platform/types.h"

namespace kadrio {

inline constexpr QImage::Format kWorkingFormat = QImage::Format_BGR888;

// Makes the picture 24-bit BGR in place (a no-op when it already is).
void MakeWorking24(QImage& graphic);

// --- Sizing ---------------------------------------------------------------
// Size modes: 0 width = value, 1 height = value, 2 longer side = value (a square counts
// as wide), 3 value is a percentage. Other modes leave `result` untouched.
void ComputeSize(const QImage* graphic, uint8_t mode, int32_t value, TRect& result);
// (0, 0, width, height); with no graphic `result` is left as it was.
void GraphicRect(const QImage* graphic, TRect& result);
// A new 24-bit bitmap; fill colour -1 leaves its pixels as a new bitmap has them.
// Colours are 0x00BBGGRR: red in the low byte.
QImage NewBitmap24(int32_t width, int32_t height, int32_t fillColour);
void FillBitmap(QImage* bitmap, int32_t colour);
// Filter indices: 0 box, 1 triangle, 2 Hermite, 3 Bell, 4 B-spline, 5 Lanczos3,
// 6 Mitchell, 7 plain stretch.
void ResampleGraphic(QImage* graphic, int32_t newWidth, int32_t newHeight, uint8_t filter);
void ResizeToRect(QImage& graphic, const TRect& rect, uint8_t filter);

// --- Tone -----------------------------------------------------------------
uint8_t ClampByte(int32_t value);
void Lighten(QImage& graphic, int32_t percent);
void Darken(QImage& graphic, int32_t percent);
void Contrast(QImage& graphic, int32_t percent);

// --- Sharpen --------------------------------------------------------------
// Five-point sharpen; throws AssertionError "Bitmap must be at least 3x3" or
// "Alpha must be >1 and <6" before anything changes.
void Sharpen(QImage& graphic, float alpha);

// Sharpen's 16.16 fixed-point factors for a valid alpha: K for the sum of the five pixels,
// Round((float)((alpha - 1) / 5) * 65536), and L for the centre, Round(alpha * 65536).
struct SharpenFactors {
  int32_t k = 0;
  int32_t l = 0;
};
SharpenFactors SharpenFactorsFor(float alpha);

}  // namespace kadrio
