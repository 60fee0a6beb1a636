#pragma once
// The two ways through a PNG file: the fast one for the common photo layout (PngDirect.cpp)
// and libpng for everything (PngReader.cpp). ReadPng tries the first, then the second.
#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>

namespace kadrio::formats {

// The picture (Format_BGR888) of an 8-bit RGB, non-interlaced PNG file whose chunks are all
// sound, or a null picture when the file is anything else and libpng is to decode it.
// Throws Error only for a picture too large to hold, as libpng's path would.
QImage ReadPlainRgbPng(const uint8_t* data, size_t size);

// Any PNG file through libpng, as an opaque picture; throws Error with a clear message.
QImage ReadPngWithLibpng(const QByteArray& bytes);

}  // namespace kadrio::formats
