#include "cli/Output.h"

#include <QImageWriter>
#include <QBuffer>

#include "cli/Arguments.h"
#include "imaging/bitmapstuff.h"
#include "output/JpegOutput.h"
#include "formats/PictureRegistry.h"
#include "platform/SafeWrite.h"
#include "platform/errors.h"

namespace kadrio::cli {

OutputKind OutputKindOf(const QString& path) {
  const std::string ext = ExtensionOf(path);
  if (ext == "jpg" || ext == "jpeg") return OutputKind::Jpeg;
  if (ext == "png") return OutputKind::Png;
  if (ext == "bmp") return OutputKind::Bmp;
  throw UsageError("Cannot write \"" + path.toStdString() + "\": the output file must end in .jpg, .jpeg, .png or .bmp");
}

void WriteLosslessPicture(const QImage& picture, const QString& path) {
  const OutputKind kind = OutputKindOf(path);
  if (kind == OutputKind::Jpeg) throw UsageError("A JPEG file needs its quality and sheet settings");
  if (picture.isNull()) throw Error("There is no picture to save");
  // Qt's BMP writer stores 32-bit pixels as 24-bit rows; both writers take RGB32 directly.
  const QImage out = picture.convertToFormat(QImage::Format_RGB32);
  if (out.isNull()) throw Error("Not enough memory to prepare the picture for saving");
  // Encoded in memory first, so the file goes through the one safe write: every write and the
  // sync checked, nothing left under the final name when the disk is full.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, kind == OutputKind::Png ? "png" : "bmp");
  if (!writer.write(out))
    throw FileError("Cannot write file \"" + path.toStdString() + "\". " + writer.errorString().toStdString());
  WriteFileSafely(path, bytes);
}

QString WritePicture(const QImage& picture, const QString& path, const JpegSettings& jpeg) {
  if (OutputKindOf(path) != OutputKind::Jpeg) {
    WriteLosslessPicture(picture, path);
    return QString();
  }
  const SaveJpegResult result = SaveJpegAtDpi(picture, path, jpeg.quality, jpeg.density.dpi, jpeg.density.reason);
  return result.densityWritten ? QString() : result.notice;
}

}  // namespace kadrio::cli
