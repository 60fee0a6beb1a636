// Portable pixmaps (.ppm, .pgm, .pbm): bitmaps, grey maps and colour maps, each as plain text
// (P1, P2, P3) or raw bytes (P4, P5, P6), samples of any maximum value from 1 to 65535 (raw
// samples above 255 take two bytes, high byte first). Only the first picture of a file with
// several is read. Rows are written straight into the 24-bit result, so opening one costs the
// file's bytes plus the picture.
#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {
namespace {

const char* const kName = "portable pixmap";

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Walks the text parts of the file: the header, and the pixels of the plain kinds.
struct Cursor {
  const uint8_t* p;
  const uint8_t* end;

  // Skips blanks and comments (from '#' to the end of the line).
  void SkipBlanks() {
    while (p < end) {
      if (IsSpace(*p)) {
        ++p;
      } else if (*p == '#') {
        while (p < end && *p != '\n' && *p != '\r') ++p;
      } else {
        break;
      }
    }
  }
  // The next decimal number, capped at `cap` (larger values read as cap); false when the
  // text ends or something other than a digit comes first.
  bool Number(uint32_t cap, uint32_t* value) {
    SkipBlanks();
    if (p >= end || !IsDigit(*p)) return false;
    uint64_t v = 0;
    for (; p < end && IsDigit(*p); ++p) v = std::min<uint64_t>(v * 10 + uint64_t(*p - '0'), uint64_t(cap));
    *value = uint32_t(v);
    return true;
  }
};

struct Header {
  int kind = 0;  // 1..6 from the magic "P1".."P6"
  uint32_t width = 0, height = 0, maxval = 1;
  size_t dataStart = 0;
};

Header ReadHeader(const ByteView& file) {
  const uint8_t* d = file.data();
  if (file.size() < 2 || d[0] != 'P' || d[1] < '1' || d[1] > '6')
    Fail("not a portable pixmap (it does not start with P1 to P6)");
  Header h;
  h.kind = d[1] - '0';
  Cursor c{d + 2, d + file.size()};
  if (c.p < c.end && !IsSpace(*c.p) && *c.p != '#') Fail("not a portable pixmap (unknown kind after the P)");
  // Numbers past the largest picture side are capped there, so CheckPictureSize words the refusal.
  const uint32_t kCap = 0x7fffffff;
  auto field = [&](const char* what, uint32_t* value) {
    if (!c.Number(kCap, value)) {
      c.SkipBlanks();
      if (c.p >= c.end) Fail(std::string("truncated portable pixmap header (no ") + what + ")");
      Fail(std::string("corrupt portable pixmap header (the ") + what + " is not a number)");
    }
  };
  field("width", &h.width);
  field("height", &h.height);
  const bool bitmap = h.kind == 1 || h.kind == 4;
  if (!bitmap) {
    field("maximum sample value", &h.maxval);
    if (h.maxval < 1 || h.maxval > 65535)
      Fail("corrupt portable pixmap header (maximum sample value " + std::to_string(h.maxval) +
           ", not 1 to 65535)");
  }
  if (h.width == 0 || h.height == 0) Fail("the portable pixmap has no pixels");
  // Raw pixels start after the single blank that ends the header; plain ones after any blanks.
  size_t at = size_t(c.p - d);
  if (h.kind >= 4 && at < file.size()) ++at;
  h.dataStart = at;
  return h;
}

// Sample value -> 8 bits, round(v * 255 / maxval); values above maxval (which a careless writer may
// leave) show at full strength. Covers every value the samples can hold.
std::vector<uint8_t> ScaleTable(uint32_t maxval, size_t entries) {
  std::vector<uint8_t> table(entries, 255);
  for (uint64_t v = 0; v <= maxval && v < entries; ++v)
    table[size_t(v)] = uint8_t((v * 255 * 2 + maxval) / (uint64_t(2) * maxval));
  return table;
}

// Raw rows (P4, P5, P6): every whole row the file holds; white below a file cut short.
void ReadRawRows(const Header& h, const ByteView& file, QImage& image) {
  const size_t width = h.width;
  const size_t sampleBytes = h.maxval > 255 ? 2 : 1;
  const size_t channels = h.kind == 6 ? 3 : 1;
  const size_t rowBytes = h.kind == 4 ? (width + 7) / 8 : width * channels * sampleBytes;
  const size_t available = file.size() - h.dataStart;
  const size_t rows = std::min<size_t>(h.height, available / rowBytes);
  if (rows == 0) Fail("truncated portable pixmap (not one whole row of pixels)");
  const std::vector<uint8_t> scale = ScaleTable(h.maxval, sampleBytes == 2 ? 65536 : 256);
  const uint8_t* lut = scale.data();
  const uint8_t* src = file.data() + h.dataStart;
  for (size_t y = 0; y < rows; ++y, src += rowBytes) {
    uint8_t* dst = image.scanLine(int(y));  // B, G, R in memory
    if (h.kind == 4) {
      for (size_t x = 0; x < width; ++x, dst += 3) {
        const uint8_t v = (src[x >> 3] >> (7 - (x & 7)) & 1) ? 0 : 255;  // a set bit is black
        dst[0] = dst[1] = dst[2] = v;
      }
    } else if (sampleBytes == 1 && channels == 3) {
      for (size_t x = 0; x < width; ++x, dst += 3) {
        const uint8_t* s = src + x * 3;
        dst[0] = lut[s[2]];
        dst[1] = lut[s[1]];
        dst[2] = lut[s[0]];
      }
    } else if (sampleBytes == 1) {
      for (size_t x = 0; x < width; ++x, dst += 3) dst[0] = dst[1] = dst[2] = lut[src[x]];
    } else if (channels == 3) {
      for (size_t x = 0; x < width; ++x, dst += 3) {
        const uint8_t* s = src + x * 6;
        dst[0] = lut[s[4] << 8 | s[5]];
        dst[1] = lut[s[2] << 8 | s[3]];
        dst[2] = lut[s[0] << 8 | s[1]];
      }
    } else {
      for (size_t x = 0; x < width; ++x, dst += 3) dst[0] = dst[1] = dst[2] = lut[src[2 * x] << 8 | src[2 * x + 1]];
    }
  }
  FillWhite(image, int(rows));
}

// Plain pixels (P1, P2, P3): read until the text ends or stops making sense; what is missing
// shows white.
void ReadPlainPixels(const Header& h, const ByteView& file, QImage& image) {
  Cursor c{file.data() + h.dataStart, file.data() + file.size()};
  const size_t width = h.width;
  const size_t channels = h.kind == 3 ? 3 : 1;
  const std::vector<uint8_t> scale = ScaleTable(h.maxval, size_t(h.maxval) + 1);
  const uint8_t* lut = scale.data();
  bool ended = false;
  // One sample; false at the end of the readable text.
  auto sample = [&](uint8_t* out) {
    if (h.kind == 1) {  // one character a pixel, blanks optional
      c.SkipBlanks();
      if (c.p >= c.end || (*c.p != '0' && *c.p != '1')) return false;
      *out = *c.p++ == '1' ? 0 : 255;
      return true;
    }
    uint32_t v;
    if (!c.Number(h.maxval, &v)) return false;
    *out = lut[v];
    return true;
  };
  uint32_t y = 0;
  for (; y < h.height && !ended; ++y) {
    uint8_t* dst = image.scanLine(int(y));
    size_t x = 0;
    for (; x < width; ++x, dst += 3) {
      uint8_t s[3];
      size_t k = 0;
      while (k < channels && sample(&s[k])) ++k;
      if (k < channels) {
        ended = true;
        break;
      }
      if (channels == 3) {
        dst[0] = s[2];
        dst[1] = s[1];
        dst[2] = s[0];
      } else {
        dst[0] = dst[1] = dst[2] = s[0];
      }
    }
    if (ended) {
      if (y == 0 && x == 0) Fail("truncated portable pixmap (no pixel data)");
      std::memset(dst, 0xff, (width - x) * 3);
    }
  }
  FillWhite(image, int(y));
}

}  // namespace

QImage ReadPnm(const QByteArray& bytes) {
  const ByteView file(bytes, kName);
  const Header h = ReadHeader(file);
  CheckPictureSize(h.width, h.height);
  // The densest packing of each kind: eight pixels a byte in P4, two characters a sample in the
  // plain kinds ("0 "), and the raw sample size otherwise.
  const uint64_t data = file.size() - h.dataStart;
  const uint64_t sampleBytes = h.maxval > 255 ? 2 : 1;
  uint64_t most = data;
  switch (h.kind) {
    case 1: most = data; break;
    case 2: most = (data + 1) / 2; break;
    case 3: most = (data + 1) / 6; break;
    case 4: most = data * 8; break;
    case 5: most = data / sampleBytes; break;
    case 6: most = data / (3 * sampleBytes); break;
  }
  CheckDataCanFill(h.width, h.height, most);
  QImage image = NewPicture(h.width, h.height, QImage::Format_BGR888);
  if (image.isNull()) Fail("not enough memory for the picture");
  if (h.kind >= 4) ReadRawRows(h, file, image);
  else ReadPlainPixels(h, file, image);
  return image;
}

}  // namespace kadrio::formats
