/*
 * Makes an identity photo in a fixed order: the request is checked, the frame is laid or taken
 * from the placement, the target size is worked out, and only then are pixels cut, lit, set on a
 * background and tiled. The checks come first because later steps divide by the head size and
 * allocate pictures. Both ways of cutting fill one CutPixels, whose picture and texts move into
 * the result. A request that cannot be met is refused with an Error.
 */
#include "photo/IdentityPhoto.h"

#include <cmath>
#include <string>

#include "imaging/CaptureSize.h"
#include "imaging/PhotoCut.h"
#include "imaging/PixelsRule.h"
#include "imaging/Straighten.h"
#include "photo/Framing.h"
#include "vision/EyeLine.h"
#include "imaging/Tiling.h"
#include "imaging/bitmapstuff.h"
#include "photo/PlainBackground.h"
#include "platform/PictureLimits.h"
#include "platform/errors.h"

namespace kadrio::photo {

namespace {

std::string SizeText(int64_t w, int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// The one resampling of the cut levels the eye line too.
void CutTurned(const QImage& photo, const Box& cut, const CaptureTarget& target, const Turn& turn, CutPixels& made) {
  // Without resampling the cut keeps its own pixel size, so turning it changes no scale.
  made.picture = CutStraightened(photo, cut, turn.degrees, turn.centreX, turn.centreY,
                                 target.resample ? target.width : cut.width,
                                 target.resample ? target.height : cut.height);
  made.straightened = StraightenedText(turn.degrees);
}

}  // namespace

CutPixels CutPhoto(const QImage& photo, const Box& cut, const CaptureTarget& target, bool straighten,
                   std::optional<uint32_t> outline) {
  CutPixels made;
  if (target.resample) made.notice = EnlargementNotice(cut.width, target);
  made.enlargement = EnlargementFactor(cut.width, target);
  // The eyes are looked for in the whole photo, not in the cut, so the turn's centre is in the
  // same pixels as the frame. With straightening off the search is skipped.
  const std::optional<vision::EyeLine> eyes = straighten ? vision::FindEyeLine(photo) : std::nullopt;
  if (eyes && ShouldStraighten(eyes->rollDegrees)) {
    const Turn turn{eyes->rollDegrees, eyes->centreX, eyes->centreY};
    if (RoomToStraighten(cut, photo.width(), photo.height(), turn)) {
      CutTurned(photo, cut, target, turn, made);
      return made;
    }
    // The text is set and control falls through to the level cut below, so a photo without room
    // still gives a picture.
    made.straightened = QString::fromLatin1(kNotStraightenedText);
  }
  made.picture = CutFrame(photo, cut, outline);
  if (target.resample) ResizeToRect(made.picture, Rect(0, 0, target.width, target.height), 5);
  return made;
}

IdentityPhoto MakeIdentityPhoto(const QImage& photo, const PhotoRequest& r, const TemplateSettings& settings) {
  // Pixels count from 0, so in a photo 800 wide the last crown column allowed is 799.
  if (r.crownX < 0 || r.crownX >= photo.width() || r.crownY < 0 || r.crownY >= photo.height())
    throw Error("The crown point " + std::to_string(r.crownX) + "," + std::to_string(r.crownY) +
                " lies outside the photo of " + SizeText(photo.width(), photo.height()) + " pixels");
  // Subtracted in 64 bits, because a chin and crown at opposite ends of the int32 range would
  // overflow. A chin above the crown gives a negative span and is refused by the same test.
  const int64_t span = int64_t(r.chinY) - r.crownY;
  if (span < kMinimumMarkPixels)
    throw Error("The chin row " + std::to_string(r.chinY) + " must lie at least " +
                std::to_string(kMinimumMarkPixels) + " pixels below the crown row " + std::to_string(r.crownY));

  // Min first, as the marking refuses it; then the head size asked for, which the marking
  // takes as the span's millimetres.
  CheckMinHeadSize(settings.frame.min);
  // A copy, so that the head size asked for replaces Min for this photo while the settings keep
  // their range for the test and its message.
  FrameTemplate frame = settings.frame;
  if (r.headMm) {
    if (*r.headMm < settings.frame.min || *r.headMm > settings.frame.max)
      throw Error("--head " + std::to_string(*r.headMm) + " lies outside the template's head sizes " +
                  std::to_string(settings.frame.min) + ".." + std::to_string(settings.frame.max) + " mm");
    frame.min = *r.headMm;
  }
  // The frame's size at this scale, so that a huge template or span is refused before its size
  // could overflow the frame's integers.
  const double scale = double(span) / frame.min;
  // With a span of 640 and a Min of 32 the scale is 20 pixels per mm, so a FramWidth of 35 makes a
  // frame 700 pixels wide. A placed frame already has its size in pixels and is measured as it
  // stands.
  const double frameWidth = r.placed ? r.placed->frame.width : frame.framWidth * scale;
  const double frameHeight = r.placed ? r.placed->frame.height : frame.framHeight * scale;
  if (std::abs(frameWidth) > kMaxPictureSide || std::abs(frameHeight) > kMaxPictureSide)
    throw Error("The frame would be about " + SizeText(int64_t(frameWidth), int64_t(frameHeight)) +
                " pixels, more than the program can hold (at most " + std::to_string(kMaxPictureSide) +
                " pixels a side)");

  IdentityPhoto result;
  // MarkHead runs even for a placed frame, so the marking is filled and checked in one way. The
  // placement then replaces the frame, head size and scale, and the crown margin has to be worked
  // out again from the new top.
  result.marking = MarkHead(r.crownX, r.crownY, r.chinY, frame);
  if (r.placed) {
    result.marking.frame = r.placed->frame;
    result.marking.headSizeMm = r.placed->headSizeMm;
    result.marking.pixelsPerMm = r.placed->pixelsPerMm;
    result.marking.crownMarginMm = CrownMarginMm(r.crownY, r.placed->frame.top, r.placed->pixelsPerMm);
  }
  // The size rule refuses a target too large to hold before the cut is allocated.
  const CaptureSizeRule rule{settings.data.imageSize, r.dpi.value_or(settings.data.captureDpi),
                             settings.frame.framWidth, settings.frame.framHeight};
  // The target follows from the frame finally chosen, so this must come after the placement has
  // replaced the one MarkHead laid.
  const CaptureTarget target =
      PixelsTargetFor(result.marking.frame.width, result.marking.frame.height, settings.online.pixels, rule);
  // Only a target that resamples sets the picture's size, so a size below 1 matters in that case
  // alone.
  if (target.resample && (target.width < 1 || target.height < 1))
    throw Error("Image_Size " + std::to_string(settings.data.imageSize) + " leaves a photo of " +
                SizeText(target.width, target.height) + " pixels, which has nothing to save");
  // Both refusals come before the cut, so no pixels are made for a photo that could not be
  // finished.
  if (r.background) {
    if (const std::optional<std::string> refused = BackgroundEditRefusal(settings)) throw Error(*refused);
    CheckRoomBelow(result.marking.frame, photo.height());
  }
  CutPixels cut;
  if (r.placed) {
    // The placement decided whether to turn, and made room for it.
    if (target.resample) cut.notice = EnlargementNotice(result.marking.frame.width, target);
    if (r.turn) {
      CutTurned(photo, result.marking.frame, target, *r.turn, cut);
    } else {
      // A placed frame is cut here and not through CutPhoto, which would search for the eyes again
      // and could decide on another turn than the one the frame was placed for.
      cut.picture = CutFrame(photo, result.marking.frame);
      if (target.resample) ResizeToRect(cut.picture, Rect(0, 0, target.width, target.height), 5);
      if (r.turnRefused) cut.straightened = QString::fromLatin1(kNotStraightenedText);
    }
  } else {
    cut = CutPhoto(photo, result.marking.frame, target, settings.data.straighten);
  }
  result.picture = std::move(cut.picture);
  // Light is corrected before the background is painted, so the curve is drawn from the photo's
  // own pixels and the chosen colour is not shifted by it.
  if (r.autoLight) result.light = AutoLight(result.picture);
  if (r.background)
    ReplaceBackground(result.picture, *r.background, settings,
                      PhotoPartOfCut(result.marking.frame, photo.size(), result.picture.size()));
  result.notice = std::move(cut.notice);
  result.enlargement = cut.enlargement;
  result.straightened = cut.straightened.toStdString();
  // Tiling comes last, so the copies share the finished light and background; the steps above need
  // the picture at the size of one cut.
  if (r.sheet) {
    result.picture = TileImage(result.picture, settings.cols, settings.rows);
    if (result.picture.isNull())
      throw Error("A sheet of " + std::to_string(settings.cols) + " x " + std::to_string(settings.rows) +
                  " photos has no pixels; check the template's Print Cols and Print Rows");
  }
  return result;
}

}  // namespace kadrio::photo
