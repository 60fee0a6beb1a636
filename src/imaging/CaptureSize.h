#pragma once
// The size a capture is resampled to: Capture_Dpi first (the template's millimetres at the
// print resolution), else Image_Size (the longer side), else the capture's own size.
#include <cstdint>
#include <string>

namespace kadrio {

struct CaptureSizeRule {
  int32_t imageSize = -1;   // Image_Size: above 0 sets the longer side; 0 or less leaves it
  int32_t captureDpi = 0;   // Capture_Dpi: above 0 sets the print resolution, before Image_Size
  int32_t framWidthMm = 35;
  int32_t framHeightMm = 45;
};

struct CaptureTarget {
  bool resample = false;  // false: the capture stays as cut
  bool byDpi = false;     // the size comes from Capture_Dpi
  int32_t width = 0;
  int32_t height = 0;
};

// Pixels for `mm` millimetres at `dpi`: Round(mm / 25.3999996 * dpi), halves to even.
int64_t PixelsAtDpi(int32_t mm, int32_t dpi);

// The target for a capture of cutWidth x cutHeight pixels. With Capture_Dpi: exactly
// PixelsAtDpi(FramWidth) x PixelsAtDpi(FramHeight). With Image_Size: the longer side (a square
// counts as wide) set to it, the other scaled with MulDiv, as ComputeSize's mode 2 does.
// Throws Error, before anything is allocated, when the target is larger than the program can
// hold, and when Capture_Dpi leaves no pixels (a template Width or Height of 0 or less).
CaptureTarget CaptureTargetFor(int32_t cutWidth, int32_t cutHeight, const CaptureSizeRule& rule);

// "Enlarged 2.3×: the photo holds 180 pixels across the frame" when the target is wider than
// the cut (the factor to one decimal, to two below 1.1 so that a small enlargement never reads
// "1.0"); empty otherwise.
std::string EnlargementNotice(int32_t cutWidth, const CaptureTarget& target);

// How much the cut is enlarged to the target's width: 1 when it is not resampled or not enlarged.
double EnlargementFactor(int32_t cutWidth, const CaptureTarget& target);

}  // namespace kadrio
