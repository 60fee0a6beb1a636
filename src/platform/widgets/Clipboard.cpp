#include "platform/widgets/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/errors.h"

namespace kadrio {

void CopyPictureToClipboard(const QImage& picture) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) throw Error("The clipboard is not available");
  clipboard->setImage(picture, QClipboard::Clipboard);
}

}  // namespace kadrio
