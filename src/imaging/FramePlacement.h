#pragma once
// Where the frame goes for a suggested marking: the head size, the frame's height over the eyes
// and its centre across, chosen so that the photo check's rules hold and the frame (turned, when
// the photo is straightened) lies inside the photo. Plain geometry, in the photo's pixels.
// A marking the user drags is laid by MarkHead instead (the span is the template's Min).
#include <cstdint>
#include <optional>
#include <string>

#include "imaging/FrameGeometry.h"

namespace kadrio {

// What the head finder knows of the face, in the photo's pixels.
struct FaceGuide {
  double crownX = 0;  // the crown point (the top of the hair), on the face's axis
  double crownY = 0;
  double chinX = 0;   // the chin's lower edge, on the face's axis
  double chinY = 0;
  double eyesX = 0;   // the middle of the two eyes
  double eyesY = 0;
  double rollDegrees = 0;  // the eye line's lean; above 0 its right-hand side (as seen) is lower
};

// The rules the placement lays the frame for.
struct PlacementRules {
  FrameTemplate frame;                  // photo size and head size range, in mm
  std::optional<double> eyeLineMinMm;   // the eyes' height above the bottom edge, when the
  std::optional<double> eyeLineMaxMm;   // document states it (both or neither)
};

// Without a stated eye line, the eyes are laid where ICAO's general rule puts them: at 50 to
// 70 % of the photo's height above its bottom edge (the photo check's default rule).
inline constexpr double kGeneralEyeLineMinShare = 0.50;
inline constexpr double kGeneralEyeLineMaxShare = 0.70;
// The frame keeps at least this much room above the crown.
inline constexpr double kCrownRoomMm = 1.0;
// A head size of Min or Max (when they differ) is laid this much inside the range.
inline constexpr double kEndInsetMm = 0.25;

// A turn about a point, as Straighten levels the eye line (imaging/Straighten.h).
struct Turn {
  double degrees = 0;
  double centreX = 0;
  double centreY = 0;
};

// The photo's edges a frame runs past.
struct Edges {
  bool top = false;
  bool bottom = false;
  bool left = false;
  bool right = false;
  bool Any() const { return top || bottom || left || right; }
  friend constexpr bool operator==(const Edges&, const Edges&) = default;
};

// The edges of a photo of photoWidth x photoHeight that `frame` runs past, the frame turned
// first by `turn` about its point when given (a frame point f is taken from the photo at
// centre + R(degrees) (f - centre), as CutStraightened takes it).
Edges EdgesPast(const Box& frame, int32_t photoWidth, int32_t photoHeight, const std::optional<Turn>& turn);

// Whether the frame, turned as Straighten would turn it, lies wholly inside the photo: where it
// does not, the straightened cut would hold white wedges.
bool TurnedFrameInside(const Box& frame, int32_t photoWidth, int32_t photoHeight, const Turn& turn);

struct Placement {
  Box frame;                // in the photo's pixels (the straightened photo's when `straightened`)
  int32_t headSizeMm = 0;   // the span from crown to chin stands for this many mm (Min and Max
                            // laid kEndInsetMm inside the range: see pixelsPerMm)
  long double pixelsPerMm = 0;
  bool straightened = false;  // the turn asked for is kept: the frame lies inside turned
  bool eyesInBand = false;    // the eye line lies within the rule (false: the room forbade it)
};

struct PlacementOutcome {
  std::optional<Placement> placement;  // nothing: no head size keeps the frame inside the photo
  Edges past;                          // then, the edges the frame would run past
  bool turnRefused = false;            // a turn was asked and given up for want of room
};

// The head size nearest the middle of Min..Max whose frame, with the eyes inside the eye line
// band and centred across on the face's axis (the eyes' midpoint), lies inside the photo with
// the crown inside the frame. With `turn`, the frame is laid in the straightened photo and must
// lie inside the photo when turned; when no size allows that, the frame is laid without the turn
// (turnRefused). When the eye line cannot be met, the size and place nearest it that fit are
// taken. Nothing when even the smallest frame (Max) runs past the photo's edge.
PlacementOutcome PlaceSuggestedFrame(const FaceGuide& face, const PlacementRules& rules, int32_t photoWidth,
                                     int32_t photoHeight, const std::optional<Turn>& turn);

// Said when straightening was asked and left out because the turned frame would leave the photo.
inline constexpr const char* kNotStraightenedText = "Not straightened: the photo has too little room";

// Why no frame fits: the top edge keeps the words "too little room above the head"; the others
// are named ("at its left edge", "at its left and bottom edges").
std::string TooLittleRoomText(const Edges& past);

}  // namespace kadrio
