/*
 * Derives three 256-entry lookup tables, in blue, green, red order, from the pixels of a face
 * ellipse, and applies them to a whole picture. AutoLightCurve gathers the face pixels once and
 * refines one Curve over three rounds; Tables turns that Curve into bytes and Measure reads the
 * face through them, so cast, gamma and stretch are judged on the adjusted tones. ApplyLightCurve
 * and AutoLightText need only the finished LightCurve, whose changes flag decides whether there is
 * anything to apply or report.
 */
#include "imaging/AutoLight.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/bitmapstuff.h"

namespace kadrio {
namespace {

// Natural skin with a margin inside what the photo check accepts (a* 5..25, b* 5..35).
constexpr double kSkinAMin = 7, kSkinAMax = 23, kSkinBMin = 8, kSkinBMax = 32;
constexpr int kFlatSpan = 150, kStretchSpan = 170;
constexpr double kMostStretch = 4;
constexpr double kDark = 0.15, kDarkTarget = 0.20, kBright = 0.60, kBrightTarget = 0.50;
constexpr int kTopGrey = 245, kBottomGrey = 10;

// Takes a double because fractional channel means are converted here as well as whole table
// indices.
double Linear(double srgb8) {
  const double v = srgb8 / 255;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The clamp makes a channel that its gain pushes past full light end at 255 instead of
// overshooting.
double Srgb8(double linear) {
  const double v = std::clamp(linear, 0.0, 1.0);
  return 255 * (v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
}

struct Lab { double l, a, b; };
struct Lin { double r, g, b; };

double F(double t) { return t > 216.0 / 24389 ? std::cbrt(t) : t * 24389.0 / 27 / 116 + 16.0 / 116; }
double FInverse(double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); }

Lab ToLab(Lin c) {
  const double x = (0.4124 * c.r + 0.3576 * c.g + 0.1805 * c.b) / 0.95047;
  const double y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  const double z = (0.0193 * c.r + 0.1192 * c.g + 0.9505 * c.b) / 1.08883;
  return {116 * F(y) - 16, 500 * (F(x) - F(y)), 200 * (F(y) - F(z))};
}

// A colour outside sRGB gives negative channels here; the caller floors them at 0 before forming
// gains.
Lin FromLab(Lab c) {
  const double fy = (c.l + 16) / 116;
  const double x = FInverse(fy + c.a / 500) * 0.95047, y = FInverse(fy), z = FInverse(fy - c.b / 200) * 1.08883;
  return {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
          0.0557 * x - 0.2040 * y + 1.0570 * z};
}

// The face's pixels (blue, green, red), every one inside the ellipse.
std::vector<uint8_t> FacePixels(const QImage& picture, const FaceArea& box) {
  std::vector<uint8_t> out;
  const double cx = box.x + box.width / 2, cy = box.y + box.height / 2;
  const double rx = box.width / 2, ry = box.height / 2;
  // The negated form also rejects NaN sides, and it keeps the division by ry below away from zero.
  if (!(rx > 0.5 && ry > 0.5)) return out;
  const int top = std::max(0, int(std::floor(cy - ry))), bottom = std::min(picture.height(), int(std::ceil(cy + ry)));
  for (int y = top; y < bottom; ++y) {
    const double dy = (y + 0.5 - cy) / ry;
    if (dy * dy >= 1) continue;
    const double half = rx * std::sqrt(1 - dy * dy);
    // A pixel counts when its centre, x + 0.5, is inside the ellipse, and right is exclusive. With
    // cx 10 and half 3, left is ceil(6.5) = 7 and right is floor(12.5) + 1 = 13, so pixels 7 to 12
    // are taken.
    const int left = std::max(0, int(std::ceil(cx - half - 0.5))), right = std::min(picture.width(), int(std::floor(cx + half - 0.5)) + 1);
    const uint8_t* row = picture.constScanLine(y);
    if (left < right) out.insert(out.end(), row + size_t(left) * 3, row + size_t(right) * 3);
  }
  return out;
}

struct FaceStats {
  double luminance = 0;  // mean linear luminance
  int p001 = 0, p1 = 0, p99 = 0, p999 = 0;  // grey percentiles 0.1, 1, 99, 99.9
  int span() const { return p99 - p1; }
};

// Reads the face as it would look after the tables, without building a picture. Luminance is
// averaged in linear light, while the percentiles use grey computed from the encoded bytes.
FaceStats Measure(const std::vector<uint8_t>& face, const std::array<std::array<uint8_t, 256>, 3>& t) {
  static const std::array<double, 256> lin = [] {
    std::array<double, 256> v{};
    for (int i = 0; i < 256; ++i) v[i] = Linear(i);
    return v;
  }();
  std::array<int64_t, 256> histogram{};
  double sum = 0;
  const size_t n = face.size() / 3;
  for (size_t i = 0; i < n; ++i) {
    const int b = t[0][face[3 * i]], g = t[1][face[3 * i + 1]], r = t[2][face[3 * i + 2]];
    sum += 0.2126 * lin[r] + 0.7152 * lin[g] + 0.0722 * lin[b];
    // The weights add up to 1000 and 500 rounds to nearest, so three channels of 255 give exactly
    // 255 and the index stays inside the histogram.
    ++histogram[(299 * r + 587 * g + 114 * b + 500) / 1000];
  }
  FaceStats s;
  s.luminance = n ? sum / double(n) : 0;
  // Returns the lowest grey at which the running count reaches the share: with 1000 pixels, p1 is
  // the grey of the 10th darkest.
  const auto percentile = [&](double share) {
    int64_t acc = 0;
    for (int i = 0; i < 256; ++i)
      if ((acc += histogram[i]) >= share * double(n)) return i;
    return 255;
  };
  s.p001 = percentile(0.001), s.p1 = percentile(0.01), s.p99 = percentile(0.99), s.p999 = percentile(0.999);
  return s;
}

// gain (linear light), then gamma, then a linear stretch that takes grey `from` to `to`, per channel.
struct Curve {
  std::array<double, 3> gain{1, 1, 1};
  double gamma = 1;
  double stretch = 1, from = 0, to = 0;
};

std::array<std::array<uint8_t, 256>, 3> Tables(const Curve& c) {
  std::array<std::array<uint8_t, 256>, 3> t{};
  for (int ch = 0; ch < 3; ++ch)
    for (int v = 0; v < 256; ++v) {
      // A gain of exactly 1 skips the trip through linear light, so a default Curve yields
      // identity tables.
      double x = c.gain[ch] == 1 ? v : Srgb8(Linear(v) * c.gain[ch]);
      x = 255 * std::pow(x / 255, c.gamma);
      x = c.to + (x - c.from) * c.stretch;
      t[ch][v] = uint8_t(std::clamp(std::lround(x), 0L, 255L));
    }
  return t;
}

// The stretch (at most kMostStretch) that brings a flat face's span to kStretchSpan: its darkest
// 0.1 % goes to kBottomGrey (lifted there when crushed darker), and its brightest 0.1 %
// stays at or below kTopGrey. 1 when none helps.
void ChooseStretch(Curve& c, const std::vector<uint8_t>& face) {
  // The old stretch is dropped before measuring, so repeated calls start from gain and gamma alone
  // and never compound.
  c.stretch = 1;
  c.from = c.to = 0;
  const FaceStats s = Measure(face, Tables(c));
  if (s.span() >= kFlatSpan || s.span() <= 0 || s.p999 <= s.p001) return;
  const double from = s.p001, to = kBottomGrey;
  // For percentiles 60, 70, 155 and 165 the span is 85: the limits are 4, 170 / 85 = 2 and 235 /
  // 105 = 2.24, so k is 2, taking grey 60 to 10 and 165 to 220. A face with a few very bright and
  // very dark pixels can bring the last limit below 1, and then no stretch is made.
  const double k = std::min({kMostStretch, double(kStretchSpan) / s.span(), (kTopGrey - to) / (s.p999 - from)});
  if (k <= 1.02) return;
  c.stretch = k;
  c.from = from;
  c.to = to;
}

}  // namespace

LightCurve AutoLightCurve(const QImage& source, const std::optional<FaceArea>& face) {
  // Conversion happens on this copy, so the caller's image keeps its format.
  QImage picture = source;
  MakeWorking24(picture);
  LightCurve out;
  for (auto& t : out.table)
    for (int v = 0; v < 256; ++v) t[v] = uint8_t(v);
  if (picture.isNull()) return out;
  const FaceArea box = face.value_or(FaceArea{picture.width() / 3.0, picture.height() / 3.0, picture.width() / 3.0,
                                            picture.height() / 3.0});
  const std::vector<uint8_t> pixels = FacePixels(picture, box);
  // Fewer than 100 face pixels are too few to judge, so the identity tables go back with changes
  // still false.
  if (pixels.size() < 3 * 100) return out;

  Curve curve;
  const double before = Measure(pixels, Tables(curve)).luminance;
  // Zero means the exposure is left alone: 0.12 aims for 0.20, 0.70 for 0.50, and 0.30 gets no
  // target.
  const double target = before < kDark ? kDarkTarget : before > kBright ? kBrightTarget : 0;
  if (target > 0) out.exposure = target > before ? 1 : -1;
  // The tone curve moves the face's colour too, so the cast is measured again on what the curve
  // makes, a few rounds.
  for (int round = 0; round < 3; ++round) {
    // The cast: the face's mean colour moved into natural skin at the same lightness, by gains in
    // linear light applied before the tone curve.
    const auto tables = Tables(curve);
    double sum[3] = {0, 0, 0};
    const size_t n = pixels.size() / 3;
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < 3; ++c) sum[c] += tables[c][pixels[3 * i + c]];
    // The sums run blue, green, red while Lin is red, green, blue, hence the reversed indices.
    const Lin mean{Linear(sum[2] / n), Linear(sum[1] / n), Linear(sum[0] / n)};
    const Lab lab = ToLab(mean);
    const Lab skin{lab.l, std::clamp(lab.a, kSkinAMin, kSkinAMax), std::clamp(lab.b, kSkinBMin, kSkinBMax)};
    // Small casts are ignored, and the floor on each channel keeps the gain divisions below away
    // from zero.
    if (std::abs(skin.a - lab.a) + std::abs(skin.b - lab.b) > 0.5 && mean.r > 1e-4 && mean.g > 1e-4 && mean.b > 1e-4) {
      const Lin to = FromLab(skin);
      // The ratio is measured after the tone curve but multiplied into a gain applied before it,
      // so one round only approximates the correction; the gains accumulate over the rounds.
      curve.gain[0] *= std::max(0.0, to.b) / mean.b;
      curve.gain[1] *= std::max(0.0, to.g) / mean.g;
      curve.gain[2] *= std::max(0.0, to.r) / mean.r;
      out.castNeutralised = true;
    }
    // The exposure: the gamma that brings the face's mean luminance to its target, with the
    // stretch that follows it taken into account.
    if (target > 0) {
      // Bisects on the geometric mean, starting at sqrt(0.2 * 4) = 0.89. A face still too dark
      // lowers hi, since a smaller gamma is brighter.
      double lo = 0.2, hi = 4;  // gamma below 1 brightens
      for (int i = 0; i < 40; ++i) {
        curve.gamma = std::sqrt(lo * hi);
        // The stretch depends on the gamma being tried and shifts the luminance itself, so it is
        // chosen anew before each measurement.
        ChooseStretch(curve, pixels);
        const double now = Measure(pixels, Tables(curve)).luminance;
        (now < target ? hi : lo) = curve.gamma;
      }
      curve.gamma = std::sqrt(lo * hi);
    }
    // Matches the stretch to the final gamma, and is the round's only choice of stretch when there
    // is no exposure target.
    ChooseStretch(curve, pixels);
  }
  ChooseStretch(curve, pixels);
  out.stretched = curve.stretch > 1;
  out.table = Tables(curve);
  for (const auto& t : out.table)
    for (int v = 0; v < 256; ++v) out.changes = out.changes || t[v] != v;
  // Adjustments too small to move any byte leave identity tables, so the flags are cleared to
  // agree with them.
  if (!out.changes) out.castNeutralised = out.stretched = false, out.exposure = 0;
  return out;
}

void ApplyLightCurve(QImage& picture, const LightCurve& curve) {
  // Returning here also leaves the picture's format untouched.
  if (!curve.changes) return;
  MakeWorking24(picture);
  const auto& t = curve.table;
  for (int y = 0; y < picture.height(); ++y) {
    uint8_t* p = picture.scanLine(y);
    for (int x = 0; x < picture.width(); ++x, p += 3) {
      p[0] = t[0][p[0]];
      p[1] = t[1][p[1]];
      p[2] = t[2][p[2]];
    }
  }
}

std::string AutoLightText(const LightCurve& curve) {
  if (!curve.changes) return "Auto light: the light was already right";
  std::string text;
  // Parts are joined in a fixed order: a neutralised cast with exposure 1 reads "Auto light:
  // colour cast neutralised, exposure raised".
  const auto add = [&](const char* part) { text += (text.empty() ? "" : ", ") + std::string(part); };
  if (curve.castNeutralised) add("colour cast neutralised");
  if (curve.stretched) add("contrast stretched");
  if (curve.exposure > 0) add("exposure raised");
  if (curve.exposure < 0) add("exposure lowered");
  if (text.empty()) add("tones evened");
  return "Auto light: " + text;
}

}  // namespace kadrio
