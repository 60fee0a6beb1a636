// Legacy raster formats through GraphicsMagick's C interface. The coder is
// always named by the caller and the format is never guessed from the bytes,
// so no file can reach a coder that runs an external interpreter.
#include <magick/api.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

void QuietHandler(const ExceptionType, const char*, const char*) {}

// GraphicsMagick's font map names the old Ghostscript font files, which Debian
// now ships under new names in urw-base35. Metafiles with text need them, so
// when the old files are missing a map to the new ones is written to a private
// folder that GraphicsMagick searches first.
void MapStandardFonts() {
  static const char* kUrw = "/usr/share/fonts/type1/urw-base35";
  if (QFileInfo::exists("/usr/share/fonts/type1/gsfonts/n021003l.pfb") || !QFileInfo(kUrw).isDir() ||
      std::getenv("MAGICK_CONFIGURE_PATH"))
    return;
  struct Font {
    const char *name, *family, *file;
    int weight;
    const char *style, *stretch;
  };
  static const Font kFonts[] = {
      {"AvantGarde-Book", "AvantGarde", "URWGothic-Book", 400, "normal", "normal"},
      {"AvantGarde-BookOblique", "AvantGarde", "URWGothic-BookOblique", 400, "oblique", "normal"},
      {"AvantGarde-Demi", "AvantGarde", "URWGothic-Demi", 600, "normal", "normal"},
      {"AvantGarde-DemiOblique", "AvantGarde", "URWGothic-DemiOblique", 600, "oblique", "normal"},
      {"Bookman-Demi", "Bookman", "URWBookman-Demi", 600, "normal", "normal"},
      {"Bookman-DemiItalic", "Bookman", "URWBookman-DemiItalic", 600, "italic", "normal"},
      {"Bookman-Light", "Bookman", "URWBookman-Light", 300, "normal", "normal"},
      {"Bookman-LightItalic", "Bookman", "URWBookman-LightItalic", 300, "italic", "normal"},
      {"Courier", "Courier", "NimbusMonoPS-Regular", 400, "normal", "normal"},
      {"Courier-Bold", "Courier", "NimbusMonoPS-Bold", 700, "normal", "normal"},
      {"Courier-Oblique", "Courier", "NimbusMonoPS-Italic", 400, "oblique", "normal"},
      {"Courier-BoldOblique", "Courier", "NimbusMonoPS-BoldItalic", 700, "oblique", "normal"},
      {"Helvetica", "Helvetica", "NimbusSans-Regular", 400, "normal", "normal"},
      {"Helvetica-Bold", "Helvetica", "NimbusSans-Bold", 700, "normal", "normal"},
      {"Helvetica-Oblique", "Helvetica", "NimbusSans-Italic", 400, "italic", "normal"},
      {"Helvetica-BoldOblique", "Helvetica", "NimbusSans-BoldItalic", 700, "italic", "normal"},
      {"Helvetica-Narrow", "Helvetica Narrow", "NimbusSansNarrow-Regular", 400, "normal", "condensed"},
      {"Helvetica-Narrow-Oblique", "Helvetica Narrow", "NimbusSansNarrow-Oblique", 400, "oblique", "condensed"},
      {"Helvetica-Narrow-Bold", "Helvetica Narrow", "NimbusSansNarrow-Bold", 700, "normal", "condensed"},
      {"Helvetica-Narrow-BoldOblique", "Helvetica Narrow", "NimbusSansNarrow-BoldOblique", 700, "oblique",
       "condensed"},
      {"NewCenturySchlbk-Roman", "NewCenturySchlbk", "C059-Roman", 400, "normal", "normal"},
      {"NewCenturySchlbk-Italic", "NewCenturySchlbk", "C059-Italic", 400, "italic", "normal"},
      {"NewCenturySchlbk-Bold", "NewCenturySchlbk", "C059-Bold", 700, "normal", "normal"},
      {"NewCenturySchlbk-BoldItalic", "NewCenturySchlbk", "C059-BdIta", 700, "italic", "normal"},
      {"Palatino-Roman", "Palatino", "P052-Roman", 400, "normal", "normal"},
      {"Palatino-Italic", "Palatino", "P052-Italic", 400, "italic", "normal"},
      {"Palatino-Bold", "Palatino", "P052-Bold", 700, "normal", "normal"},
      {"Palatino-BoldItalic", "Palatino", "P052-BoldItalic", 700, "italic", "normal"},
      {"Times-Roman", "Times", "NimbusRoman-Regular", 400, "normal", "normal"},
      {"Times-Bold", "Times", "NimbusRoman-Bold", 700, "normal", "normal"},
      {"Times-Italic", "Times", "NimbusRoman-Italic", 400, "italic", "normal"},
      {"Times-BoldItalic", "Times", "NimbusRoman-BoldItalic", 700, "italic", "normal"},
      {"Symbol", "Symbol", "StandardSymbolsPS", 400, "normal", "normal"},
  };
  static std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
  if (!folder->isValid()) return;
  QByteArray xml = "<?xml version=\"1.0\"?>\n<typemap>\n";
  for (const Font& f : kFonts) {
    const QString base = QString::fromLatin1(kUrw) + "/" + f.file;
    if (!QFileInfo::exists(base + ".t1")) continue;
    xml += QString::fromLatin1("  <type name=\"%1\" fullname=\"%1\" family=\"%2\" foundry=\"URW\" weight=\"%3\" "
                               "style=\"%4\" stretch=\"%5\" format=\"type1\" metrics=\"%6.afm\" glyphs=\"%6.t1\" />\n")
               .arg(f.name, f.family)
               .arg(f.weight)
               .arg(f.style, f.stretch, base)
               .toUtf8();
  }
  xml += "</typemap>\n";
  QFile map(folder->path() + "/type.mgk");
  if (!map.open(QIODevice::WriteOnly) || map.write(xml) != xml.size()) return;
  map.close();
  setenv("MAGICK_CONFIGURE_PATH", QFile::encodeName(folder->path()).constData(), 0);
}

void InitialiseMagick() {
  static std::once_flag once;
  std::call_once(once, [] {
    MapStandardFonts();
    InitializeMagick(nullptr);
    SetErrorHandler(QuietHandler);
    SetWarningHandler(QuietHandler);
    // The same budget as every other reader, so GraphicsMagick refuses a larger picture before
    // allocating its pixels. Its memory is held to the budget as 32-bit pixels (1 GB): with its
    // wider pixels that bounds its pictures below the budget rather than let it need 2 GB.
    const magick_int64_t cache = kMaxPicturePixels * 4;
    SetMagickResourceLimit(WidthResource, kMaxPictureSide);
    SetMagickResourceLimit(HeightResource, kMaxPictureSide);
    SetMagickResourceLimit(PixelsResource, kMaxPicturePixels);
    SetMagickResourceLimit(MemoryResource, cache);
    SetMagickResourceLimit(MapResource, cache);
    SetMagickResourceLimit(DiskResource, 0);  // never spill a pixel cache to disk
  });
}

// GraphicsMagick draws a metafile at 72 dots per inch. One whose drawing would be larger than
// kMaxVectorSide on its longer side is drawn at a lower density instead, the aspect kept: its size
// is asked first (a ping, which draws nothing).
void LimitMetafileDensity(ImageInfo* info, const QByteArray& bytes) {
  ExceptionInfo exception;
  GetExceptionInfo(&exception);
  ImageInfo* ping = CloneImageInfo(info);
  ping->ping = MagickTrue;
  Image* measured = BlobToImage(ping, bytes.constData(), size_t(bytes.size()), &exception);
  DestroyImageInfo(ping);
  DestroyExceptionInfo(&exception);
  if (!measured) return;  // the reading itself reports the damage
  const double scale = VectorScale(double(measured->columns), double(measured->rows));
  DestroyImageList(measured);
  if (scale >= 1.0) return;
  char density[64];
  std::snprintf(density, sizeof density, "%.9gx%.9g", 72.0 * scale, 72.0 * scale);
  CloneString(&info->density, density);
}

std::string MagickMessage(const ExceptionInfo& e) {
  std::string text = e.reason ? e.reason : "";
  if (e.description && *e.description) text += std::string(text.empty() ? "" : ": ") + e.description;
  return text.empty() ? std::string("unreadable data") : text;
}

}  // namespace

QImage ReadWithMagick(const QByteArray& bytes, const char* magick, const std::string& formatName) {
  InitialiseMagick();
  if (bytes.isEmpty()) Fail("the " + formatName + " file is empty");
  ExceptionInfo exception;
  GetExceptionInfo(&exception);
  struct Release {
    ImageInfo* info = nullptr;
    Image* image = nullptr;
    ExceptionInfo* exception;
    ~Release() {
      if (image) DestroyImageList(image);
      if (info) DestroyImageInfo(info);
      DestroyExceptionInfo(exception);
    }
  } release{nullptr, nullptr, &exception};
  ImageInfo* info = release.info = CloneImageInfo(nullptr);
  std::snprintf(info->magick, sizeof info->magick, "%s", magick);
  std::snprintf(info->filename, sizeof info->filename, "%s:", magick);
  info->affirm = MagickTrue;
  if (std::strcmp(magick, "WMF") == 0) LimitMetafileDensity(info, bytes);
  Image* image = release.image = BlobToImage(info, bytes.constData(), size_t(bytes.size()), &exception);
  if (!image && (exception.severity == ResourceLimitError || exception.severity == ResourceLimitFatalError))
    Fail("the picture is too large (" + MagickMessage(exception) + "; " + PixelBudgetText() +
         " can be opened, and for this format 1 GB of memory)");
  if (!image) Fail("corrupt " + formatName + " data (" + MagickMessage(exception) + ")");
  CheckPictureSize(int64_t(image->columns), int64_t(image->rows));  // only the first frame is used
  // Photo CD pixels arrive as PhotoYCC, for example.
  if (image->colorspace != RGBColorspace && !TransformColorspace(image, RGBColorspace))
    Fail("corrupt " + formatName + " data (" + MagickMessage(image->exception) + ")");
  // The pixels are copied once, straight into the result: ARGB32 and RGB32 are B, G, R, A in memory
  // on a little-endian machine, rows without padding, and an opaque picture's A is 255 as RGB32 needs.
  const bool matte = image->matte;
  QImage out = NewPicture(int64_t(image->columns), int64_t(image->rows),
                          matte ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const char* map = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "BGRA" : "ARGB";
  if (!DispatchImage(image, 0, 0, image->columns, image->rows, map, CharPixel, out.bits(), &exception))
    Fail("corrupt " + formatName + " data (" + MagickMessage(exception) + ")");
  DestroyImageList(image);  // its pixels are no longer needed while the transparency is composed
  release.image = nullptr;
  return matte ? OverWhite(std::move(out)) : out;
}

}  // namespace kadrio::formats
