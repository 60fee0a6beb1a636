#pragma once
// Small pictures built byte by byte for the reader tests: an EXIF orientation, a TIFF with an
// orientation field, a raw Group 3 fax stream and a metafile with a bitmap record.
#include <QByteArray>
#include <QImage>
#include <QTransform>
#include <cstdint>
#include <string>

namespace kadrio::test {

inline void Append16(QByteArray& b, uint32_t v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); }
inline void Append32(QByteArray& b, uint32_t v) { Append16(b, v & 0xffff); Append16(b, v >> 16); }
inline void Append16BE(QByteArray& b, uint32_t v) { b.append(char((v >> 8) & 0xff)).append(char(v & 0xff)); }
inline void Append32BE(QByteArray& b, uint32_t v) { Append16BE(b, v >> 16); Append16BE(b, v & 0xffff); }

// Upright reference for each orientation value, built with Qt's own transforms.
inline QImage Expected(const QImage& stored, int orientation) {
  switch (orientation) {
    case 2: return stored.mirrored(true, false);
    case 3: return stored.mirrored(true, true);
    case 4: return stored.mirrored(false, true);
    case 5: return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return stored.transformed(QTransform().rotate(90));
    case 7: return stored.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8: return stored.transformed(QTransform().rotate(270));
    default: return stored;
  }
}

// A JPEG APP1 segment (marker and length included) holding only an EXIF orientation.
inline QByteArray ExifSegment(int orientation, bool bigEndian) {
  QByteArray tiff;
  if (bigEndian) {
    tiff.append("MM", 2);
    Append16BE(tiff, 42);
    Append32BE(tiff, 8);
    Append16BE(tiff, 1);
    Append16BE(tiff, 0x0112);
    Append16BE(tiff, 3);
    Append32BE(tiff, 1);
    Append16BE(tiff, uint32_t(orientation));
    Append16BE(tiff, 0);
    Append32BE(tiff, 0);
  } else {
    tiff.append("II", 2);
    Append16(tiff, 42);
    Append32(tiff, 8);
    Append16(tiff, 1);
    Append16(tiff, 0x0112);
    Append16(tiff, 3);
    Append32(tiff, 1);
    Append16(tiff, uint32_t(orientation));
    Append16(tiff, 0);
    Append32(tiff, 0);
  }
  QByteArray segment("\xff\xe1", 2);
  Append16BE(segment, uint32_t(2 + 6 + tiff.size()));
  segment.append("Exif\0\0", 6).append(tiff);
  return segment;
}

// A 3x2 RGB TIFF, uncompressed, with the given orientation field.
inline QByteArray SmallTiff(int orientation, const uint8_t pixels[18]) {
  QByteArray b("II*\0", 4);
  Append32(b, 8);
  const uint16_t count = 11;
  const uint32_t afterIfd = 8 + 2 + count * 12 + 4;
  const uint32_t bitsPerSample = afterIfd, data = afterIfd + 6;
  Append16(b, count);
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t n, uint32_t value) {
    Append16(b, tag);
    Append16(b, type);
    Append32(b, n);
    if (type == 3 && n == 1) { Append16(b, value); Append16(b, 0); }
    else Append32(b, value);
  };
  entry(256, 3, 1, 3);                 // width
  entry(257, 3, 1, 2);                 // height
  entry(258, 3, 3, bitsPerSample);     // 8,8,8
  entry(259, 3, 1, 1);                 // no compression
  entry(262, 3, 1, 2);                 // RGB
  entry(273, 4, 1, data);
  entry(274, 3, 1, uint32_t(orientation));
  entry(277, 3, 1, 3);
  entry(278, 3, 1, 2);
  entry(279, 4, 1, 18);
  entry(284, 3, 1, 1);                 // contiguous
  Append32(b, 0);
  Append16(b, 8); Append16(b, 8); Append16(b, 8);
  b.append(reinterpret_cast<const char*>(pixels), 18);
  return b;
}

// Bits of a raw Group 3 stream: EOL, then white 10, black 20, white 10 on each line.
inline QByteArray FaxStream(int lines, bool lsbFirst) {
  std::string bits;
  const std::string eol = "000000000001";
  for (int i = 0; i < lines; ++i) bits += eol + (i % 2 ? "00101001" : "00111" "00001101000" "00111");
  for (int i = 0; i < 6; ++i) bits += eol;
  while (bits.size() % 8) bits += '0';
  QByteArray out;
  for (size_t i = 0; i < bits.size(); i += 8) {
    uint8_t byte = 0;
    for (int k = 0; k < 8; ++k)
      if (bits[i + size_t(k)] == '1') byte |= uint8_t(lsbFirst ? 1 << k : 0x80 >> k);
    out.append(char(byte));
  }
  return out;
}

// A 100 x 100 pixel frame holding one EMR_STRETCHDIBITS of a 2x2 bitmap drawn at (10,20) 20x20.
inline QByteArray RasterEmf() {
  QByteArray header;
  Append32(header, 1);
  Append32(header, 88);
  for (int v : {0, 0, 99, 99}) Append32(header, uint32_t(v));          // bounds
  for (int v : {0, 0, 1000, 1000}) Append32(header, uint32_t(v));      // frame, 0.01 mm
  Append32(header, 0x464d4520);
  Append32(header, 0x10000);
  Append32(header, 0);  // size, patched below
  Append32(header, 3);
  Append16(header, 1);
  Append16(header, 0);
  Append32(header, 0);
  Append32(header, 0);
  Append32(header, 0);
  Append32(header, 1000);  // device pixels
  Append32(header, 1000);
  Append32(header, 100);   // device millimetres: 10 pixels a millimetre
  Append32(header, 100);
  QByteArray blit;
  Append32(blit, 81);
  Append32(blit, 80 + 40 + 16);
  for (int v : {10, 20, 29, 39}) Append32(blit, uint32_t(v));
  for (int v : {10, 20, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0xcc0020, 20, 20}) Append32(blit, uint32_t(v));
  Append32(blit, 40);
  Append32(blit, 2);
  Append32(blit, 2);
  Append16(blit, 1);
  Append16(blit, 24);
  for (int i = 0; i < 6; ++i) Append32(blit, 0);
  // Bottom row first: blue, green; then the top row: red, white. Rows pad to 4 bytes.
  const uint8_t bits[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  blit.append(reinterpret_cast<const char*>(bits), 16);
  QByteArray eof;
  Append32(eof, 14);
  Append32(eof, 20);
  for (int i = 0; i < 3; ++i) Append32(eof, i == 2 ? 20 : 0);
  QByteArray all = header + blit + eof;
  const uint32_t size = uint32_t(all.size());
  all[48] = char(size & 0xff);
  all[49] = char((size >> 8) & 0xff);
  return all;
}

}  // namespace kadrio::test
