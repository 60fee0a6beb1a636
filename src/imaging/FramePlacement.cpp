#include "imaging/FramePlacement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/numbers.h"

namespace kadrio {

namespace {

struct Point {
  double x = 0;
  double y = 0;
};

// The frame point whose pixels the turned cut takes from photo point `p`: the inverse of
// CutStraightened's mapping, centre + R(-degrees) (p - centre).
Point IntoTurned(Point p, const Turn& t) {
  const double a = t.degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const double dx = p.x - t.centreX, dy = p.y - t.centreY;
  return {t.centreX + c * dx + s * dy, t.centreY - s * dx + c * dy};
}

Point OutOfTurned(Point f, const Turn& t) {
  const double a = t.degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const double dx = f.x - t.centreX, dy = f.y - t.centreY;
  return {t.centreX + c * dx - s * dy, t.centreY + s * dx + c * dy};
}

// The band of the eyes' height above the bottom edge, in mm.
struct Band {
  double lo = 0;
  double hi = 0;
};

Band EyeBand(const PlacementRules& r) {
  if (r.eyeLineMinMm && r.eyeLineMaxMm) return {*r.eyeLineMinMm, *r.eyeLineMaxMm};
  return {kGeneralEyeLineMinShare * r.frame.framHeight, kGeneralEyeLineMaxShare * r.frame.framHeight};
}

// Head sizes from Min to Max, the middle first, then outwards (of two as near, the larger:
// a smaller frame around the same head).
std::vector<int32_t> SizesFromMiddle(const FrameTemplate& t) {
  std::vector<int32_t> sizes;
  for (int32_t s = t.min; s <= t.max; ++s) sizes.push_back(s);
  const double middle = (double(t.min) + t.max) / 2;
  std::stable_sort(sizes.begin(), sizes.end(), [middle](int32_t a, int32_t b) {
    const double da = std::abs(a - middle), db = std::abs(b - middle);
    return da != db ? da < db : a > b;
  });
  return sizes;
}

// Offsets from `target` outwards in steps of `step`, within [lo, hi]: target first.
std::vector<double> Outwards(double target, double lo, double hi, double step) {
  std::vector<double> values;
  if (target >= lo && target <= hi) values.push_back(target);
  for (int k = 1;; ++k) {
    const double down = target - k * step, up = target + k * step;
    if (down < lo && up > hi) break;
    if (down >= lo) values.push_back(down);
    if (up <= hi) values.push_back(up);
  }
  return values;
}

// Whether the frame lies inside the photo. A turned frame keeps a margin of 0.5 % of its width
// from the edges: the turn a capture measures again may differ from the finder's by a little.
bool Fits(const Box& frame, int32_t photoWidth, int32_t photoHeight, const std::optional<Turn>& turn) {
  if (!turn) return !EdgesPast(frame, photoWidth, photoHeight, turn).Any();
  const int32_t m = static_cast<int32_t>(std::ceil(0.005 * frame.width));
  const Box grown{frame.left - m, frame.top - m, frame.width + 2 * m, frame.height + 2 * m};
  return !EdgesPast(grown, photoWidth, photoHeight, turn).Any();
}

// One head size's frame: its scale and size in pixels, and where the eyes would sit (mm above
// its bottom edge) with the frame centred on the span, brought into the band.
struct Sized {
  int32_t size = 0;
  long double scale = 0;
  int32_t width = 0;
  int32_t height = 0;
  double target = 0;
};

std::optional<Sized> SizeAt(int32_t size, double span, const FrameTemplate& t, Point crown, Point eyes,
                            const Band& inner) {
  // Min and Max are laid a quarter of a millimetre inside the range: the check's own measure of
  // the head varies by a few tenths, and at the very end of the range that would take it out.
  double mm = size;
  if (t.max > t.min && size == t.min) mm += kEndInsetMm;
  if (t.max > t.min && size == t.max) mm -= kEndInsetMm;
  const long double scale = static_cast<long double>(span / mm);
  const double s = static_cast<double>(scale);
  const double height = t.framHeight * s, width = t.framWidth * s;
  if (!(height <= kMaxFramePixels && width <= kMaxFramePixels)) return std::nullopt;
  Sized z{size, scale, static_cast<int32_t>(Round(width)), static_cast<int32_t>(Round(height)), 0};
  const double centred = (crown.y + span / 2 + z.height / 2.0 - eyes.y) / s;
  z.target = std::clamp(centred, inner.lo, inner.hi);
  return z;
}

// The frame of `z` with the eyes `eyeMm` above its bottom edge and `across` (a share of its
// width) off the axis, when it lies inside the photo with the crown and the chin inside it.
std::optional<Placement> Try(const Sized& z, double eyeMm, double across, Point crown, Point chin, Point eyes,
                             const Band& band, int32_t photoWidth, int32_t photoHeight, const std::optional<Turn>& turn) {
  const double s = static_cast<double>(z.scale);
  const Box frame{static_cast<int32_t>(Round(eyes.x - z.width / 2.0 + across * z.width)),
                  static_cast<int32_t>(Round(eyes.y + eyeMm * s - z.height)), z.width, z.height};
  if (!Fits(frame, photoWidth, photoHeight, turn)) return std::nullopt;
  if (crown.y - frame.top < kCrownRoomMm * s || frame.top + frame.height < chin.y) return std::nullopt;
  const double eyesMm = (frame.top + frame.height - eyes.y) / s;
  return Placement{frame, z.size, z.scale, turn.has_value(), eyesMm >= band.lo && eyesMm <= band.hi};
}

// The best place for the frame in the photo (turned by `turn` when given), the points already
// in the frame's coordinates; nothing when no frame lies inside with the crown and chin inside.
std::optional<Placement> Search(Point crown, Point chin, Point eyes, const PlacementRules& rules,
                                int32_t photoWidth, int32_t photoHeight, const std::optional<Turn>& turn) {
  const FrameTemplate& t = rules.frame;
  const double span = chin.y - crown.y;
  if (t.min < 1 || t.max < t.min || !(span >= 1) || t.framWidth < 1 || t.framHeight < 1) return std::nullopt;
  const Band band = EyeBand(rules);
  // Kept off the band's ends, so that the check's own measure of the eyes still passes.
  const double margin = std::min(1.0, (band.hi - band.lo) / 4);
  const Band inner{band.lo + margin, band.hi - margin};
  // Within the band and 3 % of the width off the axis, the check passes.
  for (int32_t size : SizesFromMiddle(t)) {
    const std::optional<Sized> z = SizeAt(size, span, t, crown, eyes, inner);
    if (!z) continue;
    for (double eyeMm : Outwards(z->target, inner.lo, inner.hi, 0.25))
      for (double across : Outwards(0, -0.03, 0.03, 0.005))
        if (auto p = Try(*z, eyeMm, across, crown, chin, eyes, band, photoWidth, photoHeight, turn)) return p;
  }
  // No size meets the eye line: of each size, the place nearest it (and the axis) that the room
  // allows; of those, the one with the eyes nearest the band (the size nearer the middle when
  // as near). Min and Max themselves come last: there the check's own measure of the head may
  // fall a little outside.
  std::optional<Placement> best;
  double bestMiss = 0;
  std::vector<int32_t> sizes = SizesFromMiddle(t);
  if (t.max - t.min >= 2)
    std::stable_partition(sizes.begin(), sizes.end(), [&](int32_t v) { return v != t.min && v != t.max; });
  for (int32_t size : sizes) {
    if (best && (size == t.min || size == t.max) && t.max - t.min >= 2) break;
    const std::optional<Sized> z = SizeAt(size, span, t, crown, eyes, inner);
    if (!z) continue;
    const auto found = [&]() -> std::optional<Placement> {
      for (double eyeMm : Outwards(z->target, 0, t.framHeight, 0.25))
        for (double across : Outwards(0, -0.1, 0.1, 0.01))
          if (auto p = Try(*z, eyeMm, across, crown, chin, eyes, band, photoWidth, photoHeight, turn)) return p;
      return std::nullopt;
    }();
    if (!found) continue;
    const double eyesMm = (found->frame.top + found->frame.height - eyes.y) / static_cast<double>(z->scale);
    const double miss = std::max({0.0, inner.lo - eyesMm, eyesMm - inner.hi});
    if (!best || miss < bestMiss - 1e-9) {
      best = found;
      bestMiss = miss;
    }
  }
  return best;
}

// The frame laid at Max (the smallest frame), centred on the span, for naming the edges it
// runs past when nothing fits.
Box SmallestFrame(Point crown, Point chin, Point eyes, const FrameTemplate& t) {
  const double span = chin.y - crown.y;
  if (t.max < 1 || !(span >= 1)) return Box{};
  const double s = span / t.max;
  const double w = t.framWidth * s, h = t.framHeight * s;
  if (!(w <= kMaxFramePixels && h <= kMaxFramePixels)) return Box{};
  const int32_t wi = static_cast<int32_t>(Round(w)), hi = static_cast<int32_t>(Round(h));
  return Box{static_cast<int32_t>(Round(eyes.x - wi / 2.0)), static_cast<int32_t>(Round(crown.y + span / 2 - hi / 2.0)),
             wi, hi};
}

}  // namespace

Edges EdgesPast(const Box& frame, int32_t photoWidth, int32_t photoHeight, const std::optional<Turn>& turn) {
  Edges past;
  const double l = frame.left, t = frame.top, r = double(frame.left) + frame.width,
               b = double(frame.top) + frame.height;
  for (Point corner : {Point{l, t}, Point{r, t}, Point{l, b}, Point{r, b}}) {
    const Point p = turn ? OutOfTurned(corner, *turn) : corner;
    // A hair's breadth of rounding in the turn is no run past the edge.
    constexpr double kSlack = 1e-6;
    if (p.x < -kSlack) past.left = true;
    if (p.x > photoWidth + kSlack) past.right = true;
    if (p.y < -kSlack) past.top = true;
    if (p.y > photoHeight + kSlack) past.bottom = true;
  }
  return past;
}

bool TurnedFrameInside(const Box& frame, int32_t photoWidth, int32_t photoHeight, const Turn& turn) {
  return !EdgesPast(frame, photoWidth, photoHeight, turn).Any();
}

PlacementOutcome PlaceSuggestedFrame(const FaceGuide& face, const PlacementRules& rules, int32_t photoWidth,
                                     int32_t photoHeight, const std::optional<Turn>& turn) {
  PlacementOutcome outcome;
  const Point crown{face.crownX, face.crownY}, chin{face.chinX, face.chinY}, eyes{face.eyesX, face.eyesY};
  const std::optional<Placement> plain = Search(crown, chin, eyes, rules, photoWidth, photoHeight, std::nullopt);
  if (turn) {
    const std::optional<Placement> turned = Search(IntoTurned(crown, *turn), IntoTurned(chin, *turn),
                                                   IntoTurned(eyes, *turn), rules, photoWidth, photoHeight, turn);
    // Straightened, unless that costs the eye line the upright frame meets.
    if (turned && (turned->eyesInBand || !plain || !plain->eyesInBand)) {
      outcome.placement = turned;
      return outcome;
    }
    outcome.turnRefused = plain.has_value();
  }
  if (plain) {
    outcome.placement = plain;
    return outcome;
  }
  outcome.past = EdgesPast(SmallestFrame(crown, chin, eyes, rules.frame), photoWidth, photoHeight, std::nullopt);
  // A frame that fits nowhere yet crosses no edge at Max is wider than the room beside the face.
  if (!outcome.past.Any()) outcome.past.top = true;
  return outcome;
}

std::string TooLittleRoomText(const Edges& past) {
  if (!past.Any() || (past.top && !past.bottom && !past.left && !past.right)) return kTooLittleRoomText;
  std::vector<const char*> names;
  if (past.top) names.push_back("top");
  if (past.bottom) names.push_back("bottom");
  if (past.left) names.push_back("left");
  if (past.right) names.push_back("right");
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) list += i + 1 == names.size() ? " and " : ", ";
    list += names[i];
  }
  return "The photo has too little room at its " + list + (names.size() > 1 ? " edges" : " edge") +
         " for this template: use a photo with more space around the head.";
}

}  // namespace kadrio
