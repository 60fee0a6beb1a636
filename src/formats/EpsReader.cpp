// Encapsulated PostScript: PostScript is never interpreted. A DOS EPS file
// (binary header C5 D0 D3 C6) may carry a TIFF or WMF preview of its page;
// that preview is shown, at the page's bounding-box size in points.
#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

constexpr size_t kCommentScan = 64 * 1024;  // the header comments are at the start

// Width and height of the first "%%BoundingBox:" comment with numbers, or {0, 0}.
std::pair<int64_t, int64_t> BoundingBox(const uint8_t* ps, size_t length) {
  const size_t n = std::min(length, kCommentScan);
  static const char kKey[] = "%%BoundingBox:";
  const size_t keyLength = sizeof kKey - 1;
  for (size_t i = 0; i + keyLength <= n; ++i) {
    if ((i != 0 && ps[i - 1] != '\n' && ps[i - 1] != '\r') || std::memcmp(ps + i, kKey, keyLength) != 0) continue;
    char line[128] = {};
    size_t k = 0;
    for (size_t j = i + keyLength; j < n && k + 1 < sizeof line && ps[j] != '\n' && ps[j] != '\r'; ++j)
      line[k++] = char(ps[j]);
    double x0, y0, x1, y1;
    if (std::sscanf(line, "%lf %lf %lf %lf", &x0, &y0, &x1, &y1) == 4 && x1 > x0 && y1 > y0 &&
        x1 - x0 <= double(kMaxPictureSide) && y1 - y0 <= double(kMaxPictureSide))
      return {int64_t(x1 - x0 + 0.5), int64_t(y1 - y0 + 0.5)};
  }
  return {0, 0};
}

}  // namespace

QImage ReadEps(const QByteArray& bytes) {
  const ByteView f(bytes, "EPS");
  if (f.size() >= 4 && std::memcmp(f.data(), "%!PS", 4) == 0)
    Fail("the EPS file has no preview picture (PostScript itself is not interpreted)");
  if (f.size() < 4 || f.U32LE(0) != 0xc6d3d0c5u) Fail("not an EPS file (unknown signature)");
  const uint64_t psStart = f.U32LE(4), psLength = f.U32LE(8);
  const uint64_t wmfStart = f.U32LE(12), wmfLength = f.U32LE(16);
  const uint64_t tiffStart = f.U32LE(20), tiffLength = f.U32LE(24);
  auto inside = [&](uint64_t start, uint64_t length) { return length > 0 && start + length <= f.size(); };
  if (!inside(psStart, psLength) && !inside(wmfStart, wmfLength) && !inside(tiffStart, tiffLength))
    Fail("corrupt EPS file (its sections lie outside the file)");
  QImage preview;
  bool metafile = false;
  if (inside(tiffStart, tiffLength)) {
    preview = ReadTiff(QByteArray(reinterpret_cast<const char*>(f.data() + tiffStart), qsizetype(tiffLength)));
  } else if (inside(wmfStart, wmfLength)) {
    preview = ReadWmf(QByteArray(reinterpret_cast<const char*>(f.data() + wmfStart), qsizetype(wmfLength)));
    metafile = true;
  } else {
    Fail("the EPS file has no preview picture (PostScript itself is not interpreted)");
  }
  if (inside(psStart, psLength)) {
    auto [w, h] = BoundingBox(f.data() + psStart, size_t(psLength));
    if (metafile && w > 0 && h > 0) {
      // A metafile preview is a drawing: its page is shown no larger than any other metafile.
      const double scale = VectorScale(double(w), double(h));
      w = std::max<int64_t>(1, std::llround(double(w) * scale));
      h = std::max<int64_t>(1, std::llround(double(h) * scale));
    }
    if (w > 0 && h > 0 && (w != preview.width() || h != preview.height())) {
      CheckPictureSize(w, h);
      preview = preview.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      if (preview.isNull()) Fail("not enough memory for the picture");
    }
  }
  return preview;
}

}  // namespace kadrio::formats
