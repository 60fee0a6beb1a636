#pragma once
// Handing the result picture to other programs through the system clipboard.
#include <QImage>
#include <cstdint>

namespace kadrio {

// Replaces the clipboard's contents with the picture. Qt offers it to other programs
// in the platform's image formats (image/png and the bitmap targets on X11 and
// Wayland), and a paste back into this program gives the same pixels.
// With `dpi` of 1 or more the picture carries that density, so a word processor pastes it at
// its true size: the image's dots per metre (Round(dpi * 1000 / 25.3999996)), which Qt's
// writers put into the bitmap formats, and an "image/png" with the same figure in its
// physical-size chunk (pHYs, pixels per metre).
void CopyPictureToClipboard(const QImage& picture, int32_t dpi = 0);

}  // namespace kadrio
