/*
 * Runs the info, convert and photo commands and holds the help text. Convert and photo read all
 * their words before loading a picture, so a mistyped option costs no work and writes no file.
 * Convert then applies its steps in order to one sheet and writes it through WriteWithin, while
 * photo fills a PhotoOptions, leaves the imaging to MakePhoto and writes the bytes it returns.
 * Results go to io.out, notices and the failures of single info files to io.err; other failures
 * leave as exceptions.
 */
#include "cli/Commands.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Check.h"
#include "cli/CliSettings.h"
#include "cli/Head.h"
#include "cli/Output.h"
#include "cli/PhotoCut.h"
#include "cli/PhotoPipeline.h"
#include "cli/Sheets.h"
#include "cli/Steps.h"
#include "output/JpegFit.h"
#include "output/JpegOutput.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"

namespace kadrio::cli {

namespace {

// The JPEG options shared by convert and photo.
struct JpegOptions {
  // Unset means the option was not given. Convert then takes the quality from the Settings file,
  // and photo hands the unset value on to MakePhoto.
  std::optional<int32_t> quality;
  std::optional<QString> templateName;
  std::optional<QString> settingsFile;
  // Convert treats unset and 0 alike, as no limit. Photo passes the optional on as it is, so a
  // given 0 stays distinct from no option.
  std::optional<int32_t> maxKb;
};

// Reads the value of `option` at args[i + 1], moving i onto it.
std::string ValueOf(const QStringList& args, qsizetype& i, const std::string& option) {
  // Only a missing word is refused here; an empty one is returned, and callers that cannot use it
  // check for themselves. With "--quality 90 a.png" and i at 0, the result is "90" and i becomes
  // 1, so the caller's loop goes on at "a.png".
  if (i + 1 >= args.size()) throw UsageError("Option " + option + " needs a value");
  return args[++i].toStdString();
}

// Handles a JPEG option at args[i]; false when args[i] is none of them.
bool TakeJpegOption(const QStringList& args, qsizetype& i, JpegOptions& options) {
  // A copy of the word, since i moves on when the value is read. An option given twice keeps its
  // last value.
  const std::string option = args[i].toStdString();
  if (option == "--quality") {
    options.quality = ParseWholeNumber(ValueOf(args, i, option), 1, 100, option);
  } else if (option == "--template") {
    const std::string name = ValueOf(args, i, option);
    if (name.empty()) throw UsageError("Option --template needs a template name");
    options.templateName = QString::fromStdString(name);
  } else if (option == "--max-kb") {
    options.maxKb = ParseWholeNumber(ValueOf(args, i, option), 0, kMaxFileKb, option);
  } else if (option == "--settings") {
    const std::string path = ValueOf(args, i, option);
    if (path.empty()) throw UsageError("Option --settings needs a file name");
    options.settingsFile = QString::fromStdString(path);
  } else {
    // i has not moved, so the caller can offer the same word to the next parser.
    return false;
  }
  return true;
}

// A bare "--" is not an option. Convert handles it before asking here; photo counts it as a file
// name.
bool IsOption(const QString& word) { return word.startsWith(QStringLiteral("--")) && word.size() > 2; }

QImage Load(const QString& path, std::string* formatName = nullptr) {
  return PictureRegistry::Instance().LoadFromFile(path, formatName);
}

// An empty notice prints nothing, so callers can pass theirs without testing it. Notices stay out
// of io.out, which carries the results.
void ReportNotice(const QString& notice, const Streams& io) {
  if (!notice.isEmpty()) io.err << "kadrio-cli: " << WithFullStop(notice.toStdString()) << "\n";
}

// Writes the picture; a JPEG within `maxKb` KiB (0: no limit) at the highest quality that fits,
// which is printed. Nothing is written, and Error thrown, when even the lowest quality is too large.
void WriteWithin(const QImage& picture, const QString& out, const JpegSettings& settings, int32_t maxKb,
                 const Streams& io) {
  // The limit concerns JPEG files alone; a PNG or BMP is written whatever its size.
  if (maxKb <= 0 || OutputKindOf(out) != OutputKind::Jpeg) {
    ReportNotice(WritePicture(picture, out, settings), io);
    return;
  }
  const FittedJpeg fit =
      SaveJpegFitting(picture, out, settings.quality, maxKb, settings.density.dpi, settings.density.reason);
  const QString report = FitReport(fit, maxKb);
  if (!fit.fits) throw Error(report.toStdString());
  io.out << out.toStdString() << ": " << report.toStdString() << "\n";
  io.out.flush();
  // The notice matters only when the density could not be written; the file itself is saved by
  // then.
  if (!fit.density.densityWritten) ReportNotice(fit.density.notice, io);
}

}  // namespace

std::string MessageOf(const std::exception& e) { return WithFullStop(e.what()); }

// The text is one raw string literal, printed with its line breaks and indentation as they stand.
// A closing parenthesis directly followed by a double quote would end it early.
const char* UsageText() {
  return R"(Usage: kadrio-cli COMMAND ARGUMENTS...

Commands:
  info FILE...
      Loads each picture as the program does and prints "FILE: WIDTHxHEIGHT FORMAT",
      or the reason it cannot be loaded. Exit status 1 when any file failed.

  convert IN OUT [STEP...] [--quality Q] [--max-kb N] [--template NAME] [--settings FILE]
      Loads IN, applies the steps in the order given and writes OUT by its extension:
      .jpg/.jpeg (with the print density: a photo FramWidth wide, a sheet of --tile COLS photos,
      a paper sheet the paper's width), .png or .bmp.
      Steps:
        --resample WxH[:FILTER]  resample to W x H pixels; FILTER is box, triangle, hermite,
                                 bell, bspline, lanczos3 (the default), mitchell or stretch
        --fit N                  resample so the longer side is N pixels (Lanczos3)
        --lighten, --darken      lighten or darken by 10 %
        --contrast-up, --contrast-down
                                 raise or lower the contrast by 10 %
        --sharpen                sharpen (strength 2)
        --tile COLSxROWS         a sheet of COLS x ROWS copies (on photo paper with --paper)
      Sheet options (with --tile; default: Paper_Size, Paper_Gap, Cut_Lines of the Settings file):
        --paper SIZE             lay the sheet on paper of SIZE: WxH in millimetres or one of
                                 4x6in, 5x7in, 10x15cm, 13x18cm, A6, A5, A4, Letter; "none" for none
        --gap MM                 millimetres between the photos on paper (0..20, default 2)
        --cut-lines              thin grey lines along the gaps and around the photos
      JPEG options:
        --quality Q              JPEG quality 1..100 (default: JPEG_Quality of the Settings file, 80)
        --template NAME          the template whose Print Cols and Width give the density
                                 (default: the template the program last used)
        --settings FILE          the Settings file (default: kadrio.ini beside the program)
        --max-kb N               a JPEG of at most N KiB: the highest quality up to Q whose file
                                 fits is chosen and printed; nothing is written when even
                                 quality 10 is too large (0: no limit, the default)

  head PHOTO...
      Finds the head in each photo and prints "PHOTO: crown X,Y chin Y", the marking the
      program suggests, in the photo's pixels; or the reason there is none ("No face
      found"). Exit status 1 when any photo gave none.

  photo PHOTO OUT.jpg [--crown X,Y --chin Y] [--head MM] [--dpi N] [--sheet [SHEET OPTIONS]]
        [--quality Q] [--max-kb N] [--template NAME] [--settings FILE]
      Makes the identity photo from the photo's own pixels. The crown point and the chin row
      are in the photo's pixels (without both, the head command's suggestion is used, and
      a photo where no face is found is an error); the span between them is the head size (--head MM, between
      the template's Min Size and Max Size; Min Size by default), and the frame of the
      template's Width x Height is laid around it as in the main window. The frame is cut
      from the photo (white where it leaves the photo), resampled to the template's size at
      N dots per inch (--dpi N, 0..2400; default: Capture_Dpi of the Settings file) or else
      to Image_Size when the Settings file sets one, tiled to Print Cols x Print Rows with
      --sheet (on photo paper as the sheet options of convert say), and saved as a JPEG that
      prints at its true size. When the photo holds fewer pixels across the frame than the
      resolution asks, a warning says by how much it was enlarged.
      A template with Pixels (WxH, WxH-WxH or >=WxH) sets the photo's pixel size before
      --dpi, Capture_Dpi and Image_Size; one with Max_KB keeps a single photo's file within
      that many KiB as --max-kb does (--max-kb N overrides it; a sheet has no limit unless
      --max-kb is given). After writing, the photo check's summary line is printed
      ("Photo check: 2 warnings, 1 failure"; a sheet is not checked).

  check FILE --template NAME [--settings FILE] [--json]
      The photo check: finds the face in the photo and checks it against the template's
      rules (head height Min..Max, Eye_Line, Background, or ICAO's general rules where the
      template has none): faces, head_height, frame_inside, eye_line, centring, roll, yaw,
      pitch, eyes_open, mouth_closed, eye_distance, background_plain, background_colour,
      background_shadow, face_light, exposure, dynamic_range, sharpness, colour_cast, and the
      file's pixels (Pixels), file_size (Max_KB) and density (prints at Width within 0.5 mm;
      from the JPEG's JFIF or EXIF header). Prints a table of pass / warn / fail / not checked
      with the value, the requirement and advice; --json prints one object {"file",
      "template", "verdict", "checks": [{"id", "verdict", "value", "unit", "requirement",
      "advice"}]}. It says how the photo did against the rules checked, not whether an
      authority will accept it. Exit status 0 for pass or warn, 1 for a failure, 2 for a
      file that cannot be read or a template that does not exist.

  --help      this text
  --version   the program's version

Exit status: 0 on success, 1 on any error. A JPEG whose print density cannot be written is
still saved; the reason is reported and the exit status is 0.
)";
}

int RunInfo(const QStringList& args, const Streams& io) {
  if (args.isEmpty()) throw UsageError("info needs at least one file");
  int status = 0;
  for (const QString& path : args) {
    // The try stands inside the loop so that one bad file does not stop the rest. With three files
    // of which the second fails, two lines go to io.out, one to io.err, and the status is 1.
    try {
      std::string format;
      const QImage picture = Load(path, &format);
      io.out << path.toStdString() << ": " << picture.width() << "x" << picture.height() << " " << format << "\n";
    } catch (const std::exception& e) {
      io.err << path.toStdString() << ": " << MessageOf(e) << "\n";
      status = 1;
    }
  }
  io.out.flush();
  return status;
}

// Works in three stages: sort the words into files, steps and options, check that they fit
// together, then load, apply and write. Steps keep the order of the command line, because the
// order changes the result.
int RunConvert(const QStringList& args, const Streams& io) {
  QStringList files;
  std::vector<Step> steps;
  JpegOptions jpeg;
  SheetOptions sheetOptions;
  bool optionsEnded = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    // Refers to the word itself and not to the position i, so it still names the option after a
    // value has been read.
    const QString& word = args[i];
    if (!optionsEnded && word == QStringLiteral("--")) {
      optionsEnded = true;  // every word after "--" is a file name
      continue;
    }
    if (optionsEnded || !IsOption(word)) {
      files << word;
      continue;
    }
    // Each parser reads its option's value and moves i onto it, or leaves i alone and returns
    // false. A word that neither takes must be a step.
    if (TakeJpegOption(args, i, jpeg) || TakeSheetOption(args, i, sheetOptions)) continue;
    const std::string option = word.toStdString();
    bool takesValue = false;
    if (!IsStepOption(option, &takesValue)) throw UsageError("Unknown step or option " + option + " for convert");
    // The step's value is parsed here, so a malformed one is reported before the picture is
    // loaded.
    steps.push_back(ParseStep(option, takesValue ? ValueOf(args, i, option) : std::string()));
  }
  if (files.size() != 2) throw UsageError("convert needs an input file and an output file");
  const QString& in = files[0];
  const QString& out = files[1];
  const OutputKind kind = OutputKindOf(out);  // refuse a bad output name before the work
  const bool tiles = std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.kind == Step::Kind::Tile; });
  if (sheetOptions.Given() && !tiles) throw UsageError("--paper, --gap and --cut-lines go with --tile");

  // The template gives the density of a JPEG and the photo's size on paper.
  std::optional<TemplateSettings> s;
  // s is filled exactly when it is used below: by a tile step, or for the quality and density of a
  // JPEG. Turning a picture into a PNG without tiling therefore reads no Settings file.
  if (kind == OutputKind::Jpeg || tiles) s = LoadTemplateSettings(jpeg.settingsFile, jpeg.templateName, io.programDir);

  SheetPicture sheet;
  sheet.picture = Load(in);
  // "--fit 600 --tile 4x2" shrinks the photo and then copies it eight times; the other way round,
  // the finished sheet is made 600 pixels long. Tiling gets the whole sheet and not just its
  // picture, since SheetDensity works from the sheet afterwards.
  for (const Step& step : steps) {
    if (step.kind == Step::Kind::Tile)
      TileSheet(sheet, step.a, step.b, sheetOptions, *s,
                "--tile " + std::to_string(step.a) + "x" + std::to_string(step.b) +
                    " leaves a sheet without pixels, which has nothing to save");
    else
      ApplyStep(sheet.picture, step);
  }
  // Keeps its default values for PNG and BMP output.
  JpegSettings jpegSettings;
  if (kind == OutputKind::Jpeg)
    jpegSettings = JpegSettings{jpeg.quality.value_or(s->data.jpegQuality), SheetDensity(sheet, s->frame.framWidth)};
  // Without --max-kb there is no limit here, even when the template has a Max_KB of its own.
  WriteWithin(sheet.picture, out, jpegSettings, jpeg.maxKb.value_or(0), io);
  return 0;
}

// Collects the request from the words, turns it into PhotoOptions and has MakePhoto do the
// imaging. It makes either a single photo or a sheet, never both, and writes the file only after
// MakePhoto has succeeded and the result fits its size limit.
int RunPhoto(const QStringList& args, const Streams& io) {
  QStringList files;
  JpegOptions jpeg;
  SheetOptions sheetOptions;
  PhotoRequest request;
  // Separate flags are needed because 0,0 is a valid crown point and cannot stand for "not given".
  bool haveCrown = false, haveChin = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& word = args[i];
    if (!IsOption(word)) {
      files << word;
      continue;
    }
    if (TakeJpegOption(args, i, jpeg) || TakeSheetOption(args, i, sheetOptions)) continue;
    const std::string option = word.toStdString();
    if (option == "--crown") {
      const Pair p = ParsePair(ValueOf(args, i, option), ',', 0, INT32_MAX, option);
      request.crownX = p.first;
      request.crownY = p.second;
      haveCrown = true;
    } else if (option == "--chin") {
      // Unlike the crown's coordinates, which start at 0, the chin's row may be negative.
      request.chinY = ParseWholeNumber(ValueOf(args, i, option), INT32_MIN, INT32_MAX, option);
      haveChin = true;
    } else if (option == "--sheet") {
      request.sheet = true;
    } else if (option == "--head") {
      request.headMm = ParseWholeNumber(ValueOf(args, i, option), 1, INT32_MAX, option);
    } else if (option == "--dpi") {
      request.dpi = ParseWholeNumber(ValueOf(args, i, option), 0, kMaxCaptureDpi, option);
    } else {
      throw UsageError("Unknown option " + option + " for photo");
    }
  }
  if (files.size() != 2) throw UsageError("photo needs a photo file and an output file");
  // A crown without a chin, or the reverse, gives no head size, so the two are accepted together
  // or not at all. The message names the one that is absent.
  if (haveCrown != haveChin)
    throw UsageError(haveCrown ? "photo needs --chin Y with --crown, the chin's row in the photo's pixels"
                               : "photo needs --crown X,Y with --chin, the top of the head in the photo's pixels");
  const QString& in = files[0];
  const QString& out = files[1];
  if (OutputKindOf(out) != OutputKind::Jpeg)
    throw UsageError("photo writes a JPEG file; the output file must end in .jpg or .jpeg");

  if (sheetOptions.Given() && !request.sheet) throw UsageError("--paper, --gap and --cut-lines go with --sheet");

  const TemplateSettings s = LoadTemplateSettings(jpeg.settingsFile, jpeg.templateName, io.programDir);
  PhotoOptions options;
  // Left unset when no marking was given; the head is then looked for in the photo.
  if (haveCrown) options.marking = SuggestedMarking{request.crownX, request.crownY, request.chinY};
  options.headMm = request.headMm;
  options.dpi = request.dpi;
  // Exactly one of makePhoto and makeSheet is true, and the choice between made.sheet and
  // made.photo below uses the same flag. Change them together, or a result that was not requested
  // would be dereferenced.
  options.makePhoto = !request.sheet;
  options.makeSheet = request.sheet;
  options.sheetOptions = sheetOptions;
  options.quality = jpeg.quality;
  options.maxKb = jpeg.maxKb;
  options.maxKbForSheet = true;
  options.check = !request.sheet;
  MadePhoto made;
  try {
    made = MakePhoto(in, s, options);
  } catch (const PhotoFailure& e) {
    // Only a face that was not found gets the hint about giving the marking by hand. Other
    // failures pass on with their type and message unchanged.
    if (e.kind() != PhotoFailure::Kind::NoFace) throw;
    throw Error(std::string(e.what()) + "; give the marking with --crown X,Y and --chin Y");
  }
  ReportNotice(QString::fromStdString(made.enlargeNotice), io);
  ReportNotice(QString::fromStdString(made.straightened), io);
  const EncodedFile& file = request.sheet ? *made.sheet : *made.photo;
  // Stops before WriteJpegFile, so a result that is too large leaves an existing output file as it
  // was.
  if (!file.fits) throw Error(file.fitReport.toStdString());
  WriteJpegFile(out, file.bytes);
  // The size report is printed only when a limit applied.
  if (file.maxKb > 0) {
    io.out << out.toStdString() << ": " << file.fitReport.toStdString() << "\n";
    io.out.flush();
  }
  ReportNotice(file.densityNotice, io);
  // The summary line is read from made.check only for a single photo, because the check was not
  // requested for a sheet.
  io.out << (request.sheet ? std::string("Photo check: a sheet is not checked")
                           : vision::SummaryLine(made.check).toStdString())
         << "\n";
  io.out.flush();
  return 0;
}

}  // namespace kadrio::cli
