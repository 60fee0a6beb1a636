#pragma once
// The fast way through a PNG file in the common photo layout (see PngDirect.cpp).
#include <QImage>
#include <cstddef>
#include <cstdint>

namespace kadrio::formats {

// The picture (Format_BGR888) of an 8-bit RGB, non-interlaced PNG file whose chunks are all
// sound, or a null picture when the file is anything else and libpng is to decode it.
// Throws Error only for a picture too large to hold, as libpng's path would.
QImage ReadPlainRgbPng(const uint8_t* data, size_t size);

}  // namespace kadrio::formats
