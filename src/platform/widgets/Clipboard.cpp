/*
 * Puts a picture on the clipboard, as a plain image or, given a density, as image data plus a PNG
 * encoded here, both carrying that density.
 */
#include "platform/widgets/Clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>

#include "platform/errors.h"
#include "platform/numbers.h"

namespace kadrio {

void CopyPictureToClipboard(const QImage& picture, int32_t dpi) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) throw Error("The clipboard is not available");
  if (dpi < 1 || picture.isNull()) {
    clipboard->setImage(picture, QClipboard::Clipboard);
    return;
  }
  QImage withDensity = picture;  // shares the pixels; only the density fields differ
  // For example, 96 dpi gives 3779.53 and so 3780 dots per metre.
  const int dotsPerMetre = static_cast<int>(Round(static_cast<long double>(dpi) * 1000.0L / MmPerInch));
  withDensity.setDotsPerMeterX(dotsPerMetre);
  withDensity.setDotsPerMeterY(dotsPerMetre);
  QByteArray png;
  {
    // The writer and buffer end with this block, before png is handed on.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(withDensity)) throw Error("The picture could not be prepared for the clipboard: " +
                                                writer.errorString().toStdString());
  }
  // Created only after the encoding has succeeded, so a throw above leaks nothing and leaves the
  // clipboard's old contents. setMimeData takes ownership, so it is not deleted here.
  auto* data = new QMimeData;
  data->setImageData(withDensity);
  data->setData(QStringLiteral("image/png"), png);
  clipboard->setMimeData(data, QClipboard::Clipboard);
}

}  // namespace kadrio
