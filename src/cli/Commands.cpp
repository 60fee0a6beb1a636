/*
 * Runs the info, convert and photo commands: each takes its words, loads pictures and settings,
 * does the work and reports what came of it. info goes on to the next file after a failure, while
 * convert and photo throw and leave the report to their caller. Notices go to the error stream and
 * do not change the exit status. convert saves through WriteWithin, which chooses between a plain
 * write and a JPEG fitted to a size limit; photo gets encoded bytes from MakePhoto and writes
 * those.
 */
#include "cli/Commands.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "photo/TemplateSettings.h"
#include "cli/Head.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "photo/IdentityPhoto.h"
#include "photo/PhotoPipeline.h"
#include "photo/Sheets.h"
#include "cli/Steps.h"
#include "output/JpegFit.h"
#include "output/OnlineLimits.h"
#include "output/JpegOutput.h"
#include "formats/PictureRegistry.h"
#include "platform/NativePath.h"
#include "platform/errors.h"

namespace kadrio::cli {

namespace {

// The file name is checked before the registry is asked to open anything. The two pointers are
// optional results, passed on as they are.
QImage Load(const QString& path, std::string* formatName = nullptr, ReadPart* part = nullptr) {
  CheckPictureFileName(path);
  return PictureRegistry::Instance().LoadFromFile(path, formatName, part);
}

// An empty notice means there is nothing to say, so callers pass notices on without testing them.
void ReportNotice(const QString& notice, const Streams& io) {
  if (!notice.isEmpty()) io.err << "kadrio-cli: " << WithFullStop(notice.toStdString()) << "\n";
}

// What WriteWithin wrote.
struct Written {
  int quality = 0;     // the JPEG quality used; 0 for PNG and BMP
  QString fitReport;   // with a size limit: the quality and size chosen; else empty
};

// Writes the picture; a JPEG within `maxKb` kB (0: no limit) at the highest quality that fits.
// Nothing is written, and Error thrown, when even the lowest quality is too large.
Written WriteWithin(const QImage& picture, const QString& out, const JpegSettings& settings, int32_t maxKb,
                    const Streams& io) {
  const OutputKind kind = OutputKindOf(out);
  // A limit that cannot apply is no error: "--max-kb 200" with a PNG gives this notice, and the
  // next branch writes the file whole.
  if (maxKb > 0 && kind != OutputKind::Jpeg)
    ReportNotice(QStringLiteral("--max-kb %1 had no effect: it limits JPEG files, and a %2 file is written whole")
                     .arg(maxKb)
                     .arg(kind == OutputKind::Png ? QStringLiteral("PNG") : QStringLiteral("BMP")),
                 io);
  if (maxKb <= 0 || kind != OutputKind::Jpeg) {
    ReportNotice(WritePicture(picture, out, settings), io);
    return Written{kind == OutputKind::Jpeg ? JpegQualityFromSetting(settings.quality) : 0, QString()};
  }
  const FittedJpeg fit =
      SaveJpegFitting(picture, out, settings.quality, maxKb, settings.density.dpi, settings.density.reason);
  const QString report = FitReport(fit, maxKb);
  if (!fit.fits) throw Error(report.toStdString());
  // A missing density does not undo the save; the file stays and the reason is reported.
  if (!fit.density.densityWritten) ReportNotice(fit.density.notice, io);
  return Written{fit.quality, report};
}

// "602 x 602 pixels at 300 dpi (51.0 x 51.0 mm)", or without a density, why.
std::string PixelsAndDensity(int32_t width, int32_t height, const PictureDensity& density) {
  std::string text = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  // Returning here for a density of 0 also keeps the division below from dividing by zero.
  if (density.dpi <= 0 || !density.reason.isEmpty()) return text + ", no print density";
  // 25.4 mm to the inch: 602 pixels at 300 dpi are 602 * 25.4 / 300 = 50.97, shown as 51.0.
  const auto mm = [&](int32_t pixels) { return QString::number(pixels * 25.4 / density.dpi, 'f', 1).toStdString(); };
  return text + " at " + std::to_string(density.dpi) + " dpi (" + mm(width) + " x " + mm(height) + " mm)";
}

}  // namespace

std::string MessageOf(const std::exception& e) { return WithFullStop(e.what()); }

int RunInfo(const QStringList& args, const Streams& io) {
  if (args.isEmpty()) throw UsageError("info needs at least one file");
  int status = 0;
  for (const QString& path : args) {
    // The try stands inside the loop so that one bad file does not stop the rest; status keeps its
    // 1 once set.
    try {
      std::string format;
      ReadPart part;
      const QImage picture = Load(path, &format, &part);
      // Load has returned before the first character is printed, so a file that cannot be loaded
      // leaves no half line on the output stream.
      io.out << DisplayPath(path).toStdString() << ": " << picture.width() << "x" << picture.height() << " " << format;
      // A picture that was read only in part is still listed with its size, but counts as a
      // failure in the exit status.
      if (!part.whole) {
        io.out << ", " << CutShortText(part, picture.width(), picture.height());
        status = 1;
      }
      io.out << "\n";
    } catch (const std::exception& e) {
      io.err << DisplayPath(path).toStdString() << ": " << MessageOf(e) << "\n";
      status = 1;
    }
  }
  io.out.flush();
  return status;
}

int RunConvert(const QStringList& args, const Streams& io) {
  const ConvertArgs c = ParseConvertArgs(args);
  const bool jpeg = OutputKindOf(c.out) == OutputKind::Jpeg;

  // The template gives the density of a JPEG and the photo's size on paper.
  std::optional<photo::TemplateSettings> s;
  // Converting to PNG or BMP without --tile reads no settings at all. Every later use of *s, in
  // the tile step and for the JPEG settings, relies on this condition.
  if (jpeg || c.Tiles()) {
    s = photo::LoadTemplateSettings(c.jpeg.settingsFile, c.jpeg.templateName, io.programDir);
    ReportNotice(s->notice, io);
  }

  photo::SheetPicture sheet;
  sheet.picture = Load(c.in);
  // Each step works on the result of the one before, so --fit before --tile sizes the single photo
  // and after it the whole sheet. TileSheet gets the whole sheet record, which SheetDensity reads
  // later; the other steps need just the picture.
  for (const Step& step : c.steps) {
    if (step.kind == Step::Kind::Tile)
      ReportNotice(QString::fromStdString(photo::TileSheet(sheet, step.a, step.b, c.sheet, *s,
                                                    "--tile " + std::to_string(step.a) + "x" + std::to_string(step.b) +
                                                        " leaves a sheet without pixels, which has nothing to save")),
                   io);
    else
      ApplyStep(sheet.picture, step);
  }
  JpegSettings jpegSettings;
  // --quality wins over the settings' quality. The density is taken after the last step, because
  // it depends on what the sheet has become.
  if (jpeg) jpegSettings = JpegSettings{c.jpeg.quality.value_or(s->data.jpegQuality), photo::SheetDensity(sheet, s->frame.framWidth)};
  // Without --max-kb the limit is 0, meaning none; a limit in the template is not consulted here.
  const Written written = WriteWithin(sheet.picture, c.out, jpegSettings, c.jpeg.maxKb.value_or(0), io);
  if (!written.fitReport.isEmpty()) io.out << c.out.toStdString() << ": " << written.fitReport.toStdString() << "\n";
  io.out.flush();
  return 0;
}

int RunPhoto(const QStringList& args, const Streams& io) {
  PhotoArgs p = ParsePhotoArgs(args);
  const photo::TemplateSettings s = photo::LoadTemplateSettings(p.jpeg.settingsFile, p.jpeg.templateName, io.programDir);
  ReportNotice(s.notice, io);
  photo::PhotoOptions options;
  // ParsePhotoArgs has made sure that crown and chin came together. Without them the marking stays
  // unset, and the head has to be found in the photo.
  if (p.marked) options.marking = photo::SuggestedMarking{p.request.crownX, p.request.crownY, p.request.chinY, 1, {}};
  options.headMm = p.request.headMm;
  options.dpi = p.request.dpi;
  // Just one of photo and sheet is requested, and the choice between *made.sheet and *made.photo
  // below follows the same flag.
  options.makePhoto = !p.request.sheet;
  options.makeSheet = p.request.sheet;
  options.sheetOptions = p.sheet;
  options.quality = p.jpeg.quality;
  options.maxKb = p.jpeg.maxKb;
  options.maxKbForSheet = true;
  options.check = !p.request.sheet;
  options.background = BackgroundToPaint(p.steps, s);
  options.autoLight = p.steps.autoLight;
  photo::MadePhoto made;
  try {
    made = photo::MakePhoto(p.in, s, options);
  } catch (const photo::PhotoFailure& e) {
    // A missing face gets a message with the input's name and advice; other kinds of failure go on
    // unchanged.
    if (e.kind() != photo::PhotoFailure::Kind::NoFace) throw;
    throw Error(p.in.toStdString() + ": " + photo::NoFaceMessage());
  }
  if (made.facesFound > 1) io.err << p.in.toStdString() << ": " << photo::FacesFoundText(made.facesFound) << "\n";
  ReportNotice(QString::fromStdString(made.enlargeNotice), io);
  ReportNotice(QString::fromStdString(made.straightened), io);
  ReportNotice(QString::fromStdString(made.sheetNotice), io);
  if (!made.autoLight.empty()) io.out << made.autoLight << "\n";
  if (!made.background.empty()) io.out << "Background: " << made.background << "\n";
  const photo::EncodedFile& file = p.request.sheet ? *made.sheet : *made.photo;
  // Tested before WriteJpegFile, so a result above its limit writes nothing to the output path.
  if (!file.fits) throw Error(file.fitReport.toStdString());
  WriteJpegFile(p.out, file.bytes);
  ReportNotice(file.densityNotice, io);
  // What was written, in one line: where, its pixels and print size, the head's height on
  // paper and the quality (with the size when it was fitted to a limit).
  std::string line = p.out.toStdString() + ": " + (p.request.sheet ? "a sheet, " : "") +
                     PixelsAndDensity(file.width, file.height, file.density) + ", head " +
                     std::to_string(std::lround(made.headMm)) + " mm, JPEG quality " + std::to_string(file.quality);
  // The limit is read from the encoded file and not from the --max-kb option, so the line shows
  // the limit recorded with the result.
  if (file.maxKb > 0)
    line += " (" + std::to_string(file.bytes.size()) + " bytes, " + KbText(file.bytes.size()).toStdString() +
            " kB of the " + std::to_string(file.maxKb) + " kB allowed)";
  io.out << line << ".\n";
  // The check was not requested for a sheet, so made.check is not read in that case.
  io.out << (p.request.sheet ? std::string("Photo check: a sheet is not checked")
                             : vision::SummaryLine(made.check).toStdString())
         << "\n";
  io.out.flush();
  return 0;
}

}  // namespace kadrio::cli
