/*
 * Reads a pixel rule from text, writes it back as text, and picks the size a capture is resampled
 * to so that it meets the rule. An exact rule gives its size directly. The other kinds first turn
 * the frame's shape into the widths whose rounded heights fit the limits, then keep the size from
 * the capture settings if it meets the rule, or choose a fitting width. Sizes chosen here pass the
 * picture limit check before they are returned.
 */
#include "imaging/PixelsRule.h"

#include <algorithm>
#include <cctype>

#include "platform/PictureLimits.h"
#include "platform/errors.h"

namespace kadrio {

namespace {

constexpr int64_t kMaxRuleSide = 65535;

std::string Trimmed(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

[[noreturn]] void Refuse(const std::string& text, const std::string& why) {
  throw Error("Pixels \"" + text + "\" " + why +
              ": write WxH for an exact size (e.g. 400x514), WxH-WxH for a range (e.g. 600x600-1200x1200) "
              "or >=WxH for a minimum (e.g. >=715x951)");
}

// One side: digits only, 1..65535.
int32_t Side(const std::string& part, const std::string& whole) {
  const std::string digits = Trimmed(part);
  // The length limit keeps std::stol from overflowing. Six digits are let through so that a side
  // such as 70000 reaches the range message below; longer text is refused as no size at all, even
  // if it is only leading zeros.
  if (digits.empty() || digits.size() > 6 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    Refuse(whole, "is not a pixel size");
  const long value = std::stol(digits);
  if (value < 1 || value > kMaxRuleSide)
    Refuse(whole, "has a side of " + digits + " pixels, outside 1 to " + std::to_string(kMaxRuleSide));
  return int32_t(value);
}

void Size(const std::string& part, const std::string& whole, int32_t& width, int32_t& height) {
  const size_t x = part.find_first_of("xX");
  // Exactly one separator is required, so "1x2x3" is refused. This also stops a range with a third
  // size, whose text after the first dash holds two separators.
  if (x == std::string::npos || part.find_first_of("xX", x + 1) != std::string::npos)
    Refuse(whole, "is not a pixel size");
  width = Side(part.substr(0, x), whole);
  height = Side(part.substr(x + 1), whole);
}

// Heights at the frame's shape: width * shapeH / shapeW, halves upward.
struct Shape {
  int64_t w = 1;
  int64_t h = 1;
  // Adding w, half of the divisor 2 * w, turns the truncating division into rounding. At 35:45 a
  // width of 600 gives (54000 + 35) / 70 = 771.
  int64_t HeightAt(int64_t width) const { return (2 * width * h + w) / (2 * w); }
  // The smallest width from `minW` whose height reaches `minH`.
  int64_t LeastWidth(int64_t minW, int64_t minH) const {
    // The division only gives an estimate, which the two loops correct by the rounded height. For
    // at least 715x951 at 35:45 it starts from 738, whose height is 949, and climbs to 740, the
    // first width to reach 951.
    int64_t width = std::max<int64_t>(minW, minH * w / h - 1);
    while (HeightAt(width) < minH) ++width;
    while (width - 1 >= minW && HeightAt(width - 1) >= minH) --width;
    return width;
  }
  // The largest width up to `maxW` whose height stays within `maxH` (0 when there is none).
  int64_t MostWidth(int64_t maxW, int64_t maxH) const {
    // Starts one above the truncated estimate and steps back if needed. For at most 1200x1200 at
    // 35:45 it tries 934, whose height is 1201, and settles on 933 with a height of 1200.
    int64_t width = std::min<int64_t>(maxW, maxH * w / h + 1);
    while (width >= 1 && HeightAt(width) > maxH) --width;
    while (width + 1 <= maxW && HeightAt(width + 1) <= maxH) ++width;
    return width;
  }
};

CaptureTarget Sized(int64_t width, int64_t height, const PixelsRule& pixels) {
  CheckMadePictureSize(width, height, "Pixels " + PixelsRuleText(pixels));
  CaptureTarget t;
  t.resample = true;
  t.width = int32_t(width);
  t.height = int32_t(height);
  return t;
}

}  // namespace

PixelsRule ParsePixelsRule(const std::string& text) {
  const std::string whole = Trimmed(text);
  PixelsRule rule;
  if (whole.empty()) return rule;
  if (whole.rfind(">=", 0) == 0) {
    rule.kind = PixelsRule::Kind::Minimum;
    Size(whole.substr(2), whole, rule.width, rule.height);
    return rule;
  }
  const size_t dash = whole.find('-');
  if (dash == std::string::npos) {
    rule.kind = PixelsRule::Kind::Exact;
    Size(whole, whole, rule.width, rule.height);
    return rule;
  }
  rule.kind = PixelsRule::Kind::Range;
  Size(whole.substr(0, dash), whole, rule.width, rule.height);
  Size(whole.substr(dash + 1), whole, rule.maxWidth, rule.maxHeight);
  if (rule.width > rule.maxWidth || rule.height > rule.maxHeight)
    Refuse(whole, "is a range whose first size is larger than its second");
  return rule;
}

std::string PixelsRuleText(const PixelsRule& r) {
  const auto size = [](int32_t w, int32_t h) { return std::to_string(w) + "x" + std::to_string(h); };
  switch (r.kind) {
    case PixelsRule::Kind::Exact: return size(r.width, r.height);
    case PixelsRule::Kind::Range: return size(r.width, r.height) + "-" + size(r.maxWidth, r.maxHeight);
    case PixelsRule::Kind::Minimum: return ">=" + size(r.width, r.height);
    case PixelsRule::Kind::None: break;
  }
  return std::string();
}

bool MeetsPixelsRule(const PixelsRule& r, int64_t width, int64_t height) {
  switch (r.kind) {
    case PixelsRule::Kind::Exact: return width == r.width && height == r.height;
    case PixelsRule::Kind::Range:
      return width >= r.width && height >= r.height && width <= r.maxWidth && height <= r.maxHeight;
    case PixelsRule::Kind::Minimum: return width >= r.width && height >= r.height;
    case PixelsRule::Kind::None: break;
  }
  return true;
}

CaptureTarget PixelsTargetFor(int32_t cutWidth, int32_t cutHeight, const PixelsRule& pixels,
                              const CaptureSizeRule& rule) {
  if (pixels.kind == PixelsRule::Kind::None) return CaptureTargetFor(cutWidth, cutHeight, rule);
  if (pixels.kind == PixelsRule::Kind::Exact) return Sized(pixels.width, pixels.height, pixels);

  Shape shape;
  if (rule.framWidthMm > 0 && rule.framHeightMm > 0) {
    shape = Shape{rule.framWidthMm, rule.framHeightMm};
  } else if (cutWidth > 0 && cutHeight > 0) {
    shape = Shape{cutWidth, cutHeight};
  } else {
    throw Error("The frame has no shape to bring into Pixels " + PixelsRuleText(pixels) +
                "; check the template's Width and Height");
  }
  const int64_t least = shape.LeastWidth(pixels.width, pixels.height);

  if (pixels.kind == PixelsRule::Kind::Minimum) {
    CaptureTarget base = CaptureTargetFor(cutWidth, cutHeight, rule);
    // Without resampling the capture keeps the cut's own pixels, so the cut's size is what has to
    // reach the minimum.
    if (!base.resample) {
      base.width = cutWidth;
      base.height = cutHeight;
    }
    if (base.width >= pixels.width && base.height >= pixels.height) return base;
    return Sized(least, shape.HeightAt(least), pixels);
  }

  const int64_t most = shape.MostWidth(pixels.maxWidth, pixels.maxHeight);
  // Rounded height never falls as width grows, so the widths that fit form one run from least to
  // most. At 35:45 the range 600x600-700x700 needs a width of 600 but allows 544 at most, so
  // nothing fits.
  if (most < least)
    throw Error("No photo of the frame's shape (" + std::to_string(shape.w) + " x " + std::to_string(shape.h) +
                ") lies within Pixels " + PixelsRuleText(pixels) + "; check the template's Width, Height and Pixels");
  if (rule.captureDpi > 0) {
    CaptureSizeRule byDpi = rule;
    byDpi.imageSize = -1;
    const CaptureTarget base = CaptureTargetFor(cutWidth, cutHeight, byDpi);
    if (MeetsPixelsRule(pixels, base.width, base.height)) return base;
    // std::clamp needs least <= most, which the check above ensures. In 600x600-1200x1200 at
    // 35:45, a base width of 1500 becomes 933 and the height follows as 1200.
    const int64_t width = std::clamp<int64_t>(base.width, least, most);
    return Sized(width, shape.HeightAt(width), pixels);
  }
  return Sized(most, shape.HeightAt(most), pixels);
}

}  // namespace kadrio
