#pragma once
// Where the frame goes for a marking the head finder suggested, the same for the window's
// suggestion, `photo` and `batch`: the head size nearest the middle of the template's Min..Max,
// the eyes within the document's eye line (ICAO's 50-70 % of the height where it states none),
// the frame centred on the face's axis, and inside the photo, turned as Straighten turns it when
// the photo is to be straightened (imaging/FramePlacement.h). A marking the user drags keeps the
// template's Min.
#include <cstdint>
#include <optional>
#include <string>

#include "imaging/FramePlacement.h"
#include "imaging/FrameGeometry.h"
#include "photo/TemplateSettings.h"

namespace kadrio::photo {

// The template's frame and its document's eye line; with `headMm`, that one head size alone.
PlacementRules PlacementRulesOf(const TemplateSettings& settings, std::optional<int32_t> headMm = std::nullopt);

// The turn Straighten would give this face: about the eyes' middle, by the eye line's lean,
// when `straighten` is on and the lean is one Straighten corrects (0.5° to 15°).
std::optional<Turn> TurnFor(const FaceGuide& face, bool straighten);

// The frame for the suggested face in a photo of photoWidth x photoHeight (PlaceSuggestedFrame
// with the turn TurnFor gives).
PlacementOutcome SuggestFrame(const FaceGuide& face, const PlacementRules& rules, int32_t photoWidth,
                              int32_t photoHeight, bool straighten);

// Whether a cut may be straightened by `turn`: only when the turned cut lies wholly inside the
// photo, so that no white wedge comes in at a corner. A caller that fills the room beyond the
// photo itself need not ask.
bool RoomToStraighten(const Box& cut, int32_t photoWidth, int32_t photoHeight, const Turn& turn);

}  // namespace kadrio::photo
