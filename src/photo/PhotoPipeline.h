#pragma once
// One photo from the photo file to the finished JPEG file's bytes, the same way for
// "kadrio-cli photo" and "kadrio-cli batch" (the window cuts with photo/IdentityPhoto.h): decode, find the head (unless the marking is
// given), lay the frame, cut at the template's size and density (straightened when the
// Settings ask), check the photo, tile a sheet when asked, and encode within Max_KB. Writing
// the bytes is left to the caller, which decides where they go and whether they may replace
// a file.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "photo/Encode.h"
#include "photo/HeadMarking.h"
#include "photo/Sheets.h"
#include "photo/TemplateSettings.h"
#include "imaging/Composite.h"
#include "imaging/FrameGeometry.h"
#include "output/PrintDensity.h"
#include "platform/errors.h"
#include "vision/PhotoCheck.h"

namespace kadrio::photo {

struct PhotoOptions {
  std::optional<SuggestedMarking> marking;  // none: the head finder's suggestion
  std::optional<int32_t> headMm;            // the head size the marking stands for (default Min)
  std::optional<int32_t> dpi;               // overrides Capture_Dpi
  bool makePhoto = true;                    // the single photo's file
  bool makeSheet = false;                   // a sheet of Cols x Rows photos (on paper as SheetOptions say)
  SheetOptions sheetOptions;
  std::optional<int32_t> quality;           // default: JPEG_Quality
  std::optional<int32_t> maxKb;             // kB of 1000 bytes; default: the template's Max_KB for the photo
  bool maxKbForSheet = false;               // the sheet too is kept within an explicit maxKb
  bool check = true;                        // run the photo check (else `check` stays empty)
  std::optional<Rgb8> background;           // set the person on this colour; none keeps the background
  bool autoLight = false;                   // auto light on the cut
};

struct MadePhoto {
  std::optional<EncodedFile> photo;  // when makePhoto
  std::optional<EncodedFile> sheet;  // when makeSheet
  int32_t width = 0;                 // the single photo's pixels
  int32_t height = 0;
  double headMm = 0;                 // the head height the frame was laid for
  std::string enlargeNotice;         // the photo held fewer pixels than the resolution asks
  std::string straightened;          // "Straightened 4.2°" when Straighten=1 levelled the eye line
  std::string sheetNotice;           // a sheet option that had no effect
  int facesFound = 0;                // faces in the photo when the marking was suggested
  std::string background;            // "white", "#C8E1F0": the colour painted; empty when kept
  std::string autoLight;             // what auto light did ("Auto light: ..."); empty when not asked
  vision::PhotoReport check;         // the single photo against the template's rules, when asked
};

// Why a photo could not be made: the batch counts these apart.
class PhotoFailure : public Error {
 public:
  enum class Kind { Unreadable, NoFace, Other };
  PhotoFailure(Kind kind, const std::string& message) : Error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Makes the photo (and sheet) from the photo file at `input`. Throws PhotoFailure: Unreadable
// when the file cannot be decoded, NoFace when no marking is given and no face is found, Other
// for any other refusal (a marking outside the photo, a sheet that does not fit its paper...).
// A file that does not fit maxKb is no failure here: its EncodedFile says so.
MadePhoto MakePhoto(const QString& input, const TemplateSettings& settings, const PhotoOptions& options);

}  // namespace kadrio::photo
