#include "cli/Commands.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Check.h"
#include "cli/CliSettings.h"
#include "cli/Head.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/PhotoCut.h"
#include "cli/Sheets.h"
#include "cli/Steps.h"
#include "output/JpegFit.h"
#include "output/OnlineLimits.h"
#include "formats/PictureRegistry.h"
#include "platform/errors.h"

namespace kadrio::cli {

namespace {

QImage Load(const QString& path, std::string* formatName = nullptr) {
  return PictureRegistry::Instance().LoadFromFile(path, formatName);
}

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
  if (!fit.density.densityWritten) ReportNotice(fit.density.notice, io);
  return Written{fit.quality, report};
}

// "602 x 602 pixels at 300 dpi (51.0 x 51.0 mm)", or without a density, why.
std::string PixelsAndDensity(const QImage& picture, const PictureDensity& density) {
  std::string text = std::to_string(picture.width()) + " x " + std::to_string(picture.height()) + " pixels";
  if (density.dpi <= 0 || !density.reason.isEmpty()) return text + ", no print density";
  const auto mm = [&](int32_t pixels) { return QString::number(pixels * 25.4 / density.dpi, 'f', 1).toStdString(); };
  return text + " at " + std::to_string(density.dpi) + " dpi (" + mm(picture.width()) + " x " +
         mm(picture.height()) + " mm)";
}

}  // namespace

std::string MessageOf(const std::exception& e) { return WithFullStop(e.what()); }

int RunInfo(const QStringList& args, const Streams& io) {
  if (args.isEmpty()) throw UsageError("info needs at least one file");
  int status = 0;
  for (const QString& path : args) {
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

int RunConvert(const QStringList& args, const Streams& io) {
  const ConvertArgs c = ParseConvertArgs(args);
  const bool jpeg = OutputKindOf(c.out) == OutputKind::Jpeg;

  // The template gives the density of a JPEG and the photo's size on paper.
  std::optional<TemplateSettings> s;
  if (jpeg || c.Tiles()) {
    s = LoadTemplateSettings(c.jpeg.settingsFile, c.jpeg.templateName, io.programDir);
    ReportNotice(s->notice, io);
  }

  SheetPicture sheet;
  sheet.picture = Load(c.in);
  for (const Step& step : c.steps) {
    if (step.kind == Step::Kind::Tile)
      ReportNotice(QString::fromStdString(TileSheet(sheet, step.a, step.b, c.sheet, *s,
                                                    "--tile " + std::to_string(step.a) + "x" + std::to_string(step.b) +
                                                        " leaves a sheet without pixels, which has nothing to save")),
                   io);
    else
      ApplyStep(sheet.picture, step);
  }
  JpegSettings jpegSettings;
  if (jpeg) jpegSettings = JpegSettings{c.jpeg.quality.value_or(s->data.jpegQuality), SheetDensity(sheet, s->frame.framWidth)};
  const Written written = WriteWithin(sheet.picture, c.out, jpegSettings, c.jpeg.maxKb.value_or(0), io);
  if (!written.fitReport.isEmpty()) io.out << c.out.toStdString() << ": " << written.fitReport.toStdString() << "\n";
  io.out.flush();
  return 0;
}

int RunPhoto(const QStringList& args, const Streams& io) {
  PhotoArgs p = ParsePhotoArgs(args);
  const TemplateSettings s = LoadTemplateSettings(p.jpeg.settingsFile, p.jpeg.templateName, io.programDir);
  ReportNotice(s.notice, io);
  const QImage photo = Load(p.in);
  if (!p.marked) {
    const auto m = SuggestMarking(photo);
    if (!m) throw Error(p.in.toStdString() + ": " + NoFaceMessage());
    p.request.crownX = m->crownX;
    p.request.crownY = m->crownY;
    p.request.chinY = m->chinY;
    if (m->facesFound > 1) io.err << p.in.toStdString() << ": " << FacesFoundText(m->facesFound) << "\n";
    // The suggested marking takes the head size that keeps the frame inside the photo.
    const Box bar{m->crownX, m->crownY, 1, m->chinY - m->crownY};
    const Box whole{0, 0, photo.width(), photo.height()};
    FrameTemplate fit = s.frame;
    if (p.request.headMm) fit.min = fit.max = *p.request.headMm;  // a size given is kept (and checked below)
    const bool sizeAllowed = fit.min >= s.frame.min && fit.max <= s.frame.max;
    if (sizeAllowed) {
      const std::optional<int32_t> size = HeadSizeInside(bar, fit, whole);
      if (!size) throw Error(kTooLittleRoomText);
      p.request.headMm = *size;
    }
  }
  PhotoRequest single = p.request;
  single.sheet = false;  // the sheet is laid below, with or without paper
  SheetPicture sheet;
  IdentityPhoto made = MakeIdentityPhoto(photo, single, s);
  ReportNotice(QString::fromStdString(made.notice), io);
  ReportNotice(QString::fromStdString(made.straightened), io);
  const QImage singlePhoto = made.picture;
  sheet.picture = std::move(made.picture);
  if (p.request.sheet)
    ReportNotice(QString::fromStdString(TileSheet(sheet, s.cols, s.rows, p.sheet, s,
                                                  "A sheet of " + std::to_string(s.cols) + " x " + std::to_string(s.rows) +
                                                      " photos has no pixels; check the template's Print Cols and Print Rows")),
                 io);
  const int32_t maxKb = p.jpeg.maxKb.value_or(p.request.sheet ? 0 : s.online.maxKb);
  const PictureDensity density = SheetDensity(sheet, s.frame.framWidth);
  const Written written = WriteWithin(sheet.picture, p.out,
                                      JpegSettings{p.jpeg.quality.value_or(s.data.jpegQuality), density}, maxKb, io);
  // What was written, in one line: where, its pixels and print size, the head's height on
  // paper and the quality (with the size when it was fitted to a limit).
  std::string line = p.out.toStdString() + ": " + (p.request.sheet ? "a sheet, " : "") +
                     PixelsAndDensity(sheet.picture, density) + ", head " +
                     std::to_string(p.request.headMm.value_or(s.frame.min)) + " mm, JPEG quality " +
                     std::to_string(written.quality);
  if (!written.fitReport.isEmpty())
    line += " (" + std::to_string(QFileInfo(p.out).size()) + " bytes, " +
            KbText(QFileInfo(p.out).size()).toStdString() + " kB of the " + std::to_string(maxKb) + " kB allowed)";
  io.out << line << ".\n";
  io.out << (p.request.sheet ? std::string("Photo check: a sheet is not checked")
                             : PhotoSummary(singlePhoto, density.dpi, s))
         << "\n";
  io.out.flush();
  return 0;
}

}  // namespace kadrio::cli
