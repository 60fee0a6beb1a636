/*
 * Lets a frame run past a photo's top and sides and paints that room together with the background.
 * SuggestFrameOnPlain places such a frame, CheckRoomBelow refuses one that passes the bottom, and
 * PhotoPartOfCut works out which pixels of the cut came from the photo, in the form
 * ReplaceBackground takes. ReplaceBackground and AutoLight change the image they are given, in
 * place.
 */
#include "photo/PlainBackground.h"

#include <algorithm>
#include <cmath>

#include "photo/Framing.h"
#include "platform/errors.h"
#include "vision/BackgroundColour.h"
#include "vision/FaceOval.h"
#include "vision/PersonMatte.h"

namespace kadrio::photo {

std::optional<std::string> BackgroundEditRefusal(const TemplateSettings& settings) {
  if (!settings.document.backgroundEditRefused) return std::nullopt;
  return "The " + settings.name.toStdString() +
         " template's document does not accept an edited background (Background_Edit=refused): take the "
         "photo in front of a plain wall.";
}

std::optional<Rgb8> DefaultBackground(const TemplateSettings& settings) {
  if (!settings.data.replaceBackground) return std::nullopt;
  return vision::TemplatePaintColour(settings.document.background.toStdString());
}

PlacementOutcome SuggestFrameOnPlain(const FaceGuide& face, const PlacementRules& rules, int32_t photoWidth,
                                     int32_t photoHeight, bool straighten) {
  // The photo laid in a larger one with room above and to both sides, the face moved with it:
  // only the bottom edge binds. The room is more than any frame that keeps the head's own size.
  const int32_t room = 2 * std::max(photoWidth, photoHeight);
  FaceGuide moved = face;
  moved.crownX += room, moved.chinX += room, moved.eyesX += room;
  moved.crownY += room, moved.chinY += room, moved.eyesY += room;
  // The width grows by room on both sides, the height by room above alone, so the bottom edge
  // stays the photo's own. For a photo of 3000 x 4000 room is 8000, and a frame top found at 7900
  // goes back to -100, which is 100 rows above the photo.
  PlacementOutcome out = SuggestFrame(moved, rules, photoWidth + 2 * room, photoHeight + room, straighten);
  if (out.placement) {
    out.placement->frame.left -= room;
    out.placement->frame.top -= room;
  }
  out.past = Edges{false, out.past.bottom, false, false};
  return out;
}

void CheckRoomBelow(const Box& frame, int32_t photoHeight) {
  if (int64_t(frame.top) + frame.height > photoHeight) throw Error(kNoRoomBelowText);
}

QRect PhotoPartOfCut(const Box& frame, QSize photo, QSize cut) {
  // A frame without area would make the scales below divide by zero; the whole cut then counts as
  // photo.
  if (frame.width < 1 || frame.height < 1) return QRect(QPoint(0, 0), cut);
  const double sx = double(cut.width()) / frame.width, sy = double(cut.height()) / frame.height;
  const auto edge = [](double v) { return int(std::lround(v)); };
  const int left = edge(std::max(0, -frame.left) * sx), top = edge(std::max(0, -frame.top) * sy);
  const int right = edge((std::min<int64_t>(int64_t(frame.left) + frame.width, photo.width()) - frame.left) * sx);
  const int bottom = edge((std::min<int64_t>(int64_t(frame.top) + frame.height, photo.height()) - frame.top) * sy);
  // QRect's corner points are inclusive, hence the -1. A frame at (-100, -200) of 1000 x 1250 on a
  // 3000 x 4000 photo, cut to 500 x 625, has scales of 0.5 and gives left 50, top 100, right 500,
  // bottom 625: the pixels (50, 100) to (499, 624).
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & QRect(QPoint(0, 0), cut);
}

void ReplaceBackground(QImage& cut, Rgb8 colour, const TemplateSettings& settings, const std::optional<QRect>& photoPart) {
  if (const std::optional<std::string> refused = BackgroundEditRefusal(settings)) throw Error(*refused);
  // In place: the matte only reads the cut, and the composite refuses before it writes.
  vision::PlainBackground(cut, colour, photoPart);
}

LightCurve AutoLight(QImage& cut) {
  const LightCurve curve = AutoLightCurve(cut, vision::FindFaceArea(cut));
  ApplyLightCurve(cut, curve);
  return curve;
}

std::string BackgroundText(Rgb8 colour) { return "Background: " + vision::PaintColourName(colour); }

}  // namespace kadrio::photo
