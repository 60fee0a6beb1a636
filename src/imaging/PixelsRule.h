#pragma once
// A template's pixel rule for photos sent to an online form: an exact size ("400x514"), a range
// ("600x600-1200x1200") or a minimum (">=715x951"), and the size a capture is resampled to under
// it. The rule comes before Capture_Dpi, which comes before Image_Size.
#include <cstdint>
#include <string>

#include "imaging/CaptureSize.h"

namespace kadrio {

struct PixelsRule {
  enum class Kind { None, Exact, Range, Minimum };
  Kind kind = Kind::None;
  int32_t width = 0;      // Exact: the size; Range: the smallest; Minimum: the least
  int32_t height = 0;
  int32_t maxWidth = 0;   // Range: the largest
  int32_t maxHeight = 0;
  friend bool operator==(const PixelsRule&, const PixelsRule&) = default;
};

// Reads "WxH", "WxH-WxH" or ">=WxH" ("x" or "X", blanks allowed around each part); an empty or
// blank text is no rule. Each side is 1..65535 and a range's first size is not larger than its
// second in either direction. Throws Error saying what is wrong and what is expected.
PixelsRule ParsePixelsRule(const std::string& text);

// The rule as ParsePixelsRule reads it back ("" for none).
std::string PixelsRuleText(const PixelsRule& rule);

// Whether a picture of width x height pixels meets the rule (always, for none).
bool MeetsPixelsRule(const PixelsRule& rule, int64_t width, int64_t height);

// The target for a capture of cutWidth x cutHeight pixels under `pixels`, else as
// CaptureTargetFor says (Capture_Dpi, then Image_Size). The frame's shape is the template's
// FramWidth:FramHeight (the cut's own when those are not both above 0).
//   Exact:   that size.
//   Range:   the Capture_Dpi size when it lies inside; else that size scaled at the frame's shape
//            until it does; without Capture_Dpi, the largest size inside at the frame's shape.
//   Minimum: the size Capture_Dpi or Image_Size give (the cut's own without either), scaled up
//            at the frame's shape to the smallest size that reaches the minimum when it falls short.
// Throws Error when no size at the frame's shape lies inside a range, and, before anything is
// allocated, when the target is larger than the program can hold.
CaptureTarget PixelsTargetFor(int32_t cutWidth, int32_t cutHeight, const PixelsRule& pixels,
                              const CaptureSizeRule& rule);

}  // namespace kadrio
