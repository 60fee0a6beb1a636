// Dr. Halo CUT: a 6-byte header (width, height, a reserved word), then each row as a byte count
// and its run-length coded colour numbers, ended by a zero byte. The colours live in a separate
// palette file, which a picture opened on its own does not have: colour number n shows as grey n,
// and a picture of only 0 and 1 shows black and white. Rows go straight into the 24-bit picture.
#include <algorithm>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

constexpr size_t kHeaderSize = 6;

// The runs of one row: a byte with the top bit set repeats the next byte (its low seven bits
// times); any other non-zero byte n is followed by n colour numbers; zero ends the row.
// Calls `put(value, count)` for each stretch; returns the pixels the row holds.
template <typename Put>
size_t Runs(const uint8_t* p, const uint8_t* end, Put&& put) {
  size_t pixels = 0;
  while (p < end) {
    const uint8_t b = *p++;
    if (b == 0) break;
    if (b & 0x80) {
      if (p >= end) break;
      put(p, size_t(b & 0x7F), true);
      ++p;
      pixels += b & 0x7F;
    } else {
      const size_t n = std::min<size_t>(b, size_t(end - p));
      put(p, n, false);
      p += n;
      pixels += n;
    }
  }
  return pixels;
}

}  // namespace

QImage ReadCut(const QByteArray& bytes) {
  const ByteView file(bytes, "Dr. Halo");
  if (file.size() < kHeaderSize) Fail("not a Dr. Halo file (shorter than its header)");
  const int64_t width = file.U16LE(0), height = file.U16LE(2);
  CheckPictureSize(width, height);
  // A two-byte run gives at most 127 pixels.
  CheckDataCanFill(width, height, uint64_t(file.size() - kHeaderSize) * 64);

  // The rows as they stand in the file: where each one's runs begin and end. The largest colour
  // number decides between grey and black and white, so it is found before any pixel is laid.
  struct Row {
    const uint8_t *begin, *end;
  };
  std::vector<Row> rows;
  rows.reserve(size_t(height));
  const uint8_t* const data = file.data();
  size_t at = kHeaderSize;
  unsigned largest = 0;
  while (rows.size() < size_t(height) && file.Has(at, 2)) {
    const size_t count = file.U16LE(at);
    at += 2;
    const size_t available = std::min(count, file.size() - at);
    const Row row{data + at, data + at + available};
    const size_t pixels = Runs(row.begin, row.end, [&](const uint8_t* v, size_t n, bool run) {
      for (size_t i = 0; i < (run ? 1 : n); ++i) largest = std::max<unsigned>(largest, v[i]);
    });
    if (available < count) break;  // cut short inside this row
    if (pixels != size_t(width))
      Fail("corrupt Dr. Halo data (row " + std::to_string(rows.size() + 1) + " holds " + std::to_string(pixels) +
           " pixels, not " + std::to_string(width) + ")");
    rows.push_back(row);
    at += count;
  }
  if (rows.empty()) Fail("truncated Dr. Halo file (not one whole row of pixels)");

  const bool blackAndWhite = largest <= 1;
  QImage image = NewPicture(width, height, QImage::Format_BGR888);
  for (size_t y = 0; y < rows.size(); ++y) {
    uint8_t* dst = image.scanLine(int(y));
    Runs(rows[y].begin, rows[y].end, [&](const uint8_t* v, size_t n, bool run) {
      for (size_t i = 0; i < n; ++i, dst += 3) {
        const uint8_t index = run ? v[0] : v[i];
        dst[0] = dst[1] = dst[2] = blackAndWhite ? uint8_t(index ? 255 : 0) : index;
      }
    });
  }
  // A file cut short shows the rows it holds, white below them.
  FillWhite(image, int(rows.size()));
  return image;
}

}  // namespace kadrio::formats
