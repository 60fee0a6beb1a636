/*
 * Leads from a file name to the encoded photo and sheet: the file is decoded, a marking taken or
 * suggested, a frame placed for a suggested one, and the photo cut, checked and encoded as the
 * options ask. PhotoRequest gathers the choices for MakeIdentityPhoto, and the single picture it
 * returns serves the photo file and the check before the sheet takes it over. Errors caught on the
 * way leave as PhotoFailure, whose kind tells an unreadable file and a missing face from other
 * causes.
 */
#include "photo/PhotoPipeline.h"

#include <QImage>

#include "formats/PictureRegistry.h"
#include "platform/NativePath.h"
#include "settings/SettingsCheck.h"
#include "output/PrintDensity.h"
#include "photo/Framing.h"
#include "photo/IdentityPhoto.h"
#include "photo/PhotoRules.h"
#include "photo/PlainBackground.h"
#include "vision/BackgroundColour.h"

namespace kadrio::photo {

MadePhoto MakePhoto(const QString& input, const TemplateSettings& settings, const PhotoOptions& options) {
  using Kind = PhotoFailure::Kind;
  MadePhoto made;
  PhotoRequest request;
  request.headMm = options.headMm;
  request.dpi = options.dpi;
  request.background = options.background;
  request.autoLight = options.autoLight;
  if (options.background)
    if (const std::optional<std::string> refused = BackgroundEditRefusal(settings))
      throw PhotoFailure(PhotoFailure::Kind::Other, *refused);
  IdentityPhoto single;
  {
    // The decoded photo lives only while the frame is cut from it.
    QImage photo;
    ReadPart part;
    // Each stage has its own try block, so that the same kind of exception is reported as an
    // unreadable file here and as another failure during the cut.
    try {
      CheckPictureFileName(input);
      photo = PictureRegistry::Instance().LoadFromFile(input, nullptr, &part);
    } catch (const std::exception& e) {
      throw PhotoFailure(Kind::Unreadable, e.what());
    }
    std::optional<SuggestedMarking> marking = options.marking;
    if (!marking) {
      // A frame the template's sizes cannot lay would be blamed on the photo's room.
      if (const auto problem = TemplateSizeProblem(settings.name, settings.frame))
        throw PhotoFailure(Kind::Other, *problem);
      marking = SuggestMarking(photo);
      if (!marking) throw PhotoFailure(Kind::NoFace, "No face found in " + input.toStdString());
      made.facesFound = marking->facesFound;
      // A suggested marking takes the frame placed for the face (head size, eye line, centre,
      // room for straightening); a head size given is kept when its frame fits. With a new
      // background, room the photo lacks above and beside the head is painted.
      if (!request.headMm || (*request.headMm >= settings.frame.min && *request.headMm <= settings.frame.max)) {
        // A head size outside Min..Max never gets here: it goes on without a placement, and
        // MakeIdentityPhoto refuses it with the range in the message.
        const PlacementRules rules = PlacementRulesOf(settings, request.headMm);
        const PlacementOutcome placed =
            options.background
                ? SuggestFrameOnPlain(marking->guide, rules, photo.width(), photo.height(), settings.data.straighten)
                : SuggestFrame(marking->guide, rules, photo.width(), photo.height(), settings.data.straighten);
        if (!placed.placement)
          throw PhotoFailure(Kind::Other, options.background ? kNoRoomBelowText : TooLittleRoomText(placed.past));
        request.placed = placed.placement;
        // The size the placement settled on replaces the one asked for, so the later range test
        // and the reported head size agree with the frame that is cut.
        request.headMm = placed.placement->headSizeMm;
        // The turn is passed on only when the frame was placed for it; turning any other frame
        // could bring in corners from outside the photo.
        if (placed.placement->straightened) request.turn = TurnFor(marking->guide, settings.data.straighten);
        request.turnRefused = placed.turnRefused;
      }
    }
    request.crownX = marking->crownX;
    request.crownY = marking->crownY;
    request.chinY = marking->chinY;
    try {
      single = MakeIdentityPhoto(photo, request, settings);
    } catch (const std::exception& e) {
      throw PhotoFailure(Kind::Other, e.what());
    }
    // What a cut file lacks the reader made up (a flat band): a photo is made only from the
    // part that was read.
    const Box& f = single.marking.frame;
    // If rows 0 to 599 were read, a frame with its top at 200 and a height of 450 reaches row 649
    // and is refused, while one that ends at row 599 is made.
    if (!part.whole && !part.read.contains(QRect(f.left, f.top, f.width, f.height)))
      throw PhotoFailure(Kind::Unreadable, "The file is cut short: " + DisplayPath(input).toStdString() + ": " +
                                               ReadPartText(part, photo.width(), photo.height()) +
                                               ", and the frame reaches beyond them");
  }
  made.width = single.picture.width();
  made.height = single.picture.height();
  // A marking given by hand without a head size was cut with Min, so Min is what is reported.
  made.headMm = request.headMm.value_or(settings.frame.min);
  made.enlargeNotice = single.notice;
  made.straightened = single.straightened;
  if (options.background) made.background = vision::PaintColourName(*options.background);
  if (single.light) made.autoLight = AutoLightText(*single.light);

  try {
    const int32_t quality = options.quality.value_or(settings.data.jpegQuality);
    // The default state is a single photo, so one column is counted: 413 pixels across a FramWidth
    // of 35 mm come to 300 dpi.
    const PictureDensity photoDensity = DensityOf(PictureState{}, made.width, 1, settings.frame.framWidth);
    std::optional<vision::PhotoFile> fileFacts;
    if (options.makePhoto) {
      // An option of 0 overrides the template's Max_KB and lifts the limit; only an absent option
      // falls back to the template.
      made.photo = EncodePhoto(single.picture, quality, options.maxKb.value_or(settings.online.maxKb), photoDensity);
      // The file's facts stay absent when no photo was asked for or none fitted, so the check is
      // given no size to judge.
      if (made.photo->fits) fileFacts = vision::PhotoFile{made.photo->bytes.size(), true};
    }
    // The check reads the single picture and so has to run before the sheet below moves it away.
    if (options.check)
      made.check = CheckAgainst(single.picture, photoDensity.reason.isEmpty() ? photoDensity.dpi : 0, settings,
                                fileFacts, single.enlargement);
    if (options.makeSheet) {
      SheetPicture sheet;
      sheet.picture = std::move(single.picture);
      made.sheetNotice =
          TileSheet(sheet, settings.cols, settings.rows, options.sheetOptions, settings,
                    "A sheet of " + std::to_string(settings.cols) + " x " + std::to_string(settings.rows) +
                        " photos has no pixels; check the template's Print Cols and Print Rows");
      // A sheet is not held to the template's own Max_KB: only a limit given in the options
      // counts, and only when it is meant for sheets too.
      made.sheet = EncodePhoto(sheet.picture, quality, options.maxKbForSheet ? options.maxKb.value_or(0) : 0,
                          SheetDensity(sheet, settings.frame.framWidth));
    }
  } catch (const PhotoFailure&) {
    // Passed on unchanged to keep its kind, which the clause below would replace with Other.
    throw;
  } catch (const std::exception& e) {
    throw PhotoFailure(Kind::Other, e.what());
  }
  return made;
}

}  // namespace kadrio::photo
