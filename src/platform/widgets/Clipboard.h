#pragma once
// Handing the result picture to other programs through the system clipboard.
#include <QImage>

namespace kadrio {

// Replaces the clipboard's contents with the picture. Qt offers it to other programs
// in the platform's image formats (image/png and the bitmap targets on X11 and
// Wayland), and a paste back into this program gives the same pixels.
void CopyPictureToClipboard(const QImage& picture);

}  // namespace kadrio
