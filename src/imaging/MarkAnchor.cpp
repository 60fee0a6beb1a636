/*
 * Recomputes a laid marking, either for a new display rectangle by mapping bar, frame and scale
 * from the anchor, or for a new template by keeping the bar and laying the frame again.
 */
#include "imaging/MarkAnchor.h"

#include "imaging/PhotoCut.h"

namespace kadrio {

std::optional<FollowedMarking> FollowMarking(const MarkAnchor& anchor, const TRect& to) {
  const TRect& from = anchor.displayed;
  if (from.Width() <= 0 || from.Height() <= 0 || to.Width() <= 0 || to.Height() <= 0) return std::nullopt;
  const Box bar = MapBox(Box{anchor.downX, anchor.downY, 0, anchor.upY - anchor.downY}, from, to);
  FollowedMarking m;
  m.downX = bar.left;
  m.downY = bar.top;
  m.upY = bar.top + bar.height;
  m.pixelsPerMm = anchor.pixelsPerMm * to.Height() / from.Height();
  m.frame = MapBox(anchor.frame, from, to);
  return m;
}

Marking RelayMarking(const Box& bar, int32_t headSizeMm, const FrameTemplate& t) {
  CheckMinHeadSize(t.min);
  Marking m;
  m.bar = bar;
  // Max is applied before Min so that Min wins when Max is below it. Min is at least 1 by now, so
  // ScaleFor cannot divide by zero.
  m.headSizeMm = headSizeMm > t.max ? t.max : headSizeMm;
  if (m.headSizeMm < t.min) m.headSizeMm = t.min;
  m.pixelsPerMm = ScaleFor(bar.height, m.headSizeMm);
  m.frame = LayFrame(bar, m.pixelsPerMm, t.framWidth, t.framHeight);
  m.crownMarginMm = CrownMarginMm(bar.top, m.frame.top, m.pixelsPerMm);
  return m;
}

MarkerLabelPlaces PlaceMarkerLabels(int32_t downX, int32_t downY, int32_t upY) {
  return MarkerLabelPlaces{downX - 5, upY, downX - 4, downY - 12};
}

}  // namespace kadrio
