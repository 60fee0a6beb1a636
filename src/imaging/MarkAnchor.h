#pragma once
// The marking as the user last laid it, with the rectangle the photo was displayed in then,
// and how the marking follows when the photo is displayed elsewhere (the window is resized).
// Every follow maps from the anchor, never from the last follow, so repeated resizes do not
// accumulate rounding.
#include <cstdint>
#include <optional>

#include "imaging/FrameGeometry.h"
#include "platform/types.h"

namespace kadrio {

struct MarkAnchor {
  bool valid = false;
  int64_t pictureKey = 0;  // which photo the marking was laid on
  TRect displayed;         // where that photo was displayed then
  int32_t downX = 0, downY = 0, upY = 0;
  Box frame;
  long double pixelsPerMm = 0;
};

// The marking mapped onto the photo displayed in `to`.
struct FollowedMarking {
  int32_t downX = 0, downY = 0, upY = 0;
  Box frame;
  long double pixelsPerMm = 0;
};

// The anchored marking mapped from the anchor's displayed rectangle onto `to`: the bar's ends
// and the frame's edges are mapped (MapBox), the scale follows the displayed height. Nothing
// when either rectangle has no area.
std::optional<FollowedMarking> FollowMarking(const MarkAnchor& anchor, const TRect& to);

// The marking laid afresh on the same bar for another template, as a head-size step lays it:
// the head size kept within the template's min..max (min when max is below it), the scale
// from the bar's height, the frame of the template's size centred on the bar. The frame
// always has the template's aspect. Throws Error when the template's Min is below 1.
Marking RelayMarking(const Box& bar, int32_t headSizeMm, const FrameTemplate& t);

// Where the two labels of a marking go: the head size just below the chin end of the bar,
// the crown margin just above its crown end.
struct MarkerLabelPlaces {
  int32_t headX = 0, headY = 0;
  int32_t crownX = 0, crownY = 0;
  friend constexpr bool operator==(const MarkerLabelPlaces&, const MarkerLabelPlaces&) = default;
};
MarkerLabelPlaces PlaceMarkerLabels(int32_t downX, int32_t downY, int32_t upY);

}  // namespace kadrio
