#pragma once
// What a JPEG file's header says about it, read without decoding the picture: its pixel size
// (from the frame header) and its density (JFIF, else EXIF's resolution). Only the markers
// before the picture data are walked, each segment read at most once and bounded by its own
// 16-bit length, so a hostile file costs at most a few reads of 64 KiB.
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <string>

namespace kadrio {

struct JpegHeaderInfo {
  int32_t width = 0;
  int32_t height = 0;
  double dpi = 0;          // dots per inch, 0 when the file gives none
  std::string densityFrom; // "JFIF" or "EXIF" when dpi is set
};

// Throws Error when the bytes are not a JPEG file or end before its frame header.
JpegHeaderInfo ParseJpegHeader(QIODevice& file);

// The same for a file; throws FileError when it cannot be opened.
JpegHeaderInfo ReadJpegHeader(const QString& path);

}  // namespace kadrio
