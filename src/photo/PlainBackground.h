#pragma once
// The plain background and auto light as steps of the one photo pipeline: the person of a cut set
// on a colour over the whole frame (so room the photo lacks above the head or beside it becomes
// background), refused where the template's document refuses an edited background, and the tone
// curve of auto light measured on the face. The window's capture, its menu and kadrio-cli call
// these.
#include <QImage>
#include <QSize>
#include <optional>
#include <string>

#include "imaging/AutoLight.h"
#include "imaging/Composite.h"
#include "imaging/FrameGeometry.h"
#include "imaging/FramePlacement.h"
#include "photo/TemplateSettings.h"

namespace kadrio::photo {

// Said when the frame runs past the photo's bottom edge: the body there would be missing.
inline constexpr const char* kNoRoomBelowText =
    "The photo ends above the frame's bottom edge: the shoulders would be missing. Use a photo that "
    "shows more below the chin.";

// Why the template's document refuses a replaced background ("The UK template's document does not
// accept an edited background (Background_Edit=refused): take the photo in front of a plain wall."),
// or nothing when it accepts one.
std::optional<std::string> BackgroundEditRefusal(const TemplateSettings& settings);

// The colour a capture or kadrio-cli photo paints without being told one: the template's colour
// with Replace_Background=1, else nothing (the background is kept).
std::optional<Rgb8> DefaultBackground(const TemplateSettings& settings);

// The frame for a suggested face when the background is replaced (photo/Framing.h's SuggestFrame):
// it may run past the photo's top and sides, turned or not (that room becomes background), but not
// past its bottom. No placement when even the smallest frame runs past the bottom.
PlacementOutcome SuggestFrameOnPlain(const FaceGuide& face, const PlacementRules& rules, int32_t photoWidth,
                                     int32_t photoHeight, bool straighten);

// Throws Error (kNoRoomBelowText) when `frame` runs past the bottom of a photo `photoHeight` rows tall.
void CheckRoomBelow(const Box& frame, int32_t photoHeight);

// The part of a cut of `frame` (resampled to the cut's size) that shows the photo of `photo`'s size.
QRect PhotoPartOfCut(const Box& frame, QSize photo, QSize cut);

// Sets the person of `cut` on `colour`; `photoPart` as PhotoPartOfCut gives it (the rest is room
// the photo lacked, painted too). Throws Error, the cut unchanged, when the template refuses it
// or the person finder could not be loaded.
void ReplaceBackground(QImage& cut, Rgb8 colour, const TemplateSettings& settings,
                       const std::optional<QRect>& photoPart = std::nullopt);

// Auto light on the cut, measured on its face (the middle of the cut when none is found); the
// curve says what it did.
LightCurve AutoLight(QImage& cut);

// "Background: white", "Background: #C8E1F0".
std::string BackgroundText(Rgb8 colour);

}  // namespace kadrio::photo
