// Enhanced metafiles: the bitmap records (EMR_BITBLT, EMR_STRETCHBLT,
// EMR_SETDIBITSTODEVICE, EMR_STRETCHDIBITS) are drawn on a white canvas of the
// frame's size in device pixels, at most kMaxVectorSide on the longer side.
// Vector records are not drawn; a file with no bitmap record fails with a clear
// message. Windows metafiles go to libwmf
// through GraphicsMagick.
#include <QPainter>
#include <cmath>
#include <vector>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

// These are the values of a record's first 32-bit word. The first pass steps over a type not
// listed here by its size field, so adding one here has no effect until a switch handles it.
enum : uint32_t {
  kHeader = 1, kEof = 14, kSetWindowExt = 9, kSetWindowOrg = 10, kSetViewportExt = 11, kSetViewportOrg = 12,
  kSetMapMode = 17, kSaveDc = 33, kRestoreDc = 34, kBitBlt = 76, kStretchBlt = 77, kSetDiBitsToDevice = 80,
  kStretchDiBits = 81
};
// Bounds the first pass, and with it the list of bitmap records, to 1,048,576 records however long
// the file is.
constexpr uint32_t kMaxRecords = 1u << 20;
constexpr uint32_t kBlackness = 0x00000042, kWhiteness = 0x00ff0062;

// Logical to device mapping from the window and viewport (MM_TEXT,
// MM_ISOTROPIC and MM_ANISOTROPIC; world transforms are not followed).
struct Mapping {
  // With these defaults and map mode 1, Map returns a point unchanged until a record sets an
  // origin or a mode that scales.
  double windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
  double viewOrgX = 0, viewOrgY = 0, viewExtX = 1, viewExtY = 1;
  uint32_t mapMode = 1;
  QPointF Map(double x, double y) const {
    // Only modes 7 (isotropic) and 8 (anisotropic) use the extents; in the others a unit is taken
    // as one pixel and only the origins shift it. Example for mode 8: window origin 100 and extent
    // 1000, viewport origin 20 and extent 500 take x = 300 to (300 - 100) * 0.5 + 20 = 120.
    if (mapMode != 7 && mapMode != 8) return {x - windowOrgX + viewOrgX, y - windowOrgY + viewOrgY};
    // A window extent of zero gives scale 1 instead of a division by zero. Extents of opposite
    // sign give a negative scale, which swaps the mapped corners.
    const double sx = windowExtX ? viewExtX / windowExtX : 1, sy = windowExtY ? viewExtY / windowExtY : 1;
    return {(x - windowOrgX) * sx + viewOrgX, (y - windowOrgY) * sy + viewOrgY};
  }
};

}  // namespace

QImage ReadEmf(const QByteArray& bytes) {
  const ByteView f(bytes, "enhanced metafile");
  // The last header field read below starts at offset 84 and is four bytes long, hence the minimum
  // of 88.
  if (f.size() < 88 || f.U32LE(0) != kHeader || f.U32LE(40) != 0x464d4520u)
    Fail("not an enhanced metafile (no EMF header)");
  const int32_t frameLeft = f.I32LE(24), frameTop = f.I32LE(28), frameRight = f.I32LE(32), frameBottom = f.I32LE(36);
  const int32_t deviceX = f.I32LE(72), deviceY = f.I32LE(76), millimetresX = f.I32LE(80), millimetresY = f.I32LE(84);
  if (deviceX <= 0 || deviceY <= 0 || millimetresX <= 0 || millimetresY <= 0)
    Fail("corrupt enhanced metafile (invalid reference device size)");
  // The frame is in hundredths of a millimetre; the canvas is the frame in device pixels.
  const double pxPerUnitX = double(deviceX) / (millimetresX * 100.0), pxPerUnitY = double(deviceY) / (millimetresY * 100.0);
  // Targets are computed in device pixels, so this corner is subtracted to bring them onto the
  // canvas. With 1920 pixels over 480 mm, one unit is 0.04 pixel: a frame from 2500 to 27500
  // starts at pixel 100 and is 1000 pixels wide.
  const double originX = frameLeft * pxPerUnitX, originY = frameTop * pxPerUnitY;
  const double widthPx = (double(frameRight) - frameLeft) * pxPerUnitX, heightPx = (double(frameBottom) - frameTop) * pxPerUnitY;
  // A frame whose right or bottom edge lies before the opposite one has a negative size and fails
  // here too.
  if (!(widthPx >= 0.5) || !(heightPx >= 0.5)) Fail("the enhanced metafile's frame is empty");
  // A frame larger than kMaxVectorSide is drawn smaller, every record scaled alike.
  const double scale = VectorScale(widthPx, heightPx);

  // A first pass finds the bitmap records, so a file without one fails before the canvas is made.
  struct Draw {
    size_t record;
    uint32_t type;
    // A copy, because later records go on changing the mapping while this one must be drawn with
    // the state that held at its place in the file.
    Mapping mapping;
  };
  std::vector<Draw> draws;
  std::vector<Mapping> saved;
  Mapping mapping;
  size_t pos = 0;
  for (uint32_t n = 0; n < kMaxRecords && pos + 8 <= f.size(); ++n) {
    const uint32_t type = f.U32LE(pos), size = f.U32LE(pos + 4);
    // A size below 8 might never move the position on, and one past the end would leave the file.
    // Bitmap records found before the corrupt one are still drawn.
    if (size < 8 || size % 4 || size > f.size() - pos) break;  // corrupt record: stop here
    switch (type) {
      case kSetWindowExt: if (size >= 16) { mapping.windowExtX = f.I32LE(pos + 8); mapping.windowExtY = f.I32LE(pos + 12); } break;
      case kSetWindowOrg: if (size >= 16) { mapping.windowOrgX = f.I32LE(pos + 8); mapping.windowOrgY = f.I32LE(pos + 12); } break;
      case kSetViewportExt: if (size >= 16) { mapping.viewExtX = f.I32LE(pos + 8); mapping.viewExtY = f.I32LE(pos + 12); } break;
      case kSetViewportOrg: if (size >= 16) { mapping.viewOrgX = f.I32LE(pos + 8); mapping.viewOrgY = f.I32LE(pos + 12); } break;
      case kSetMapMode: if (size >= 12) mapping.mapMode = f.U32LE(pos + 8); break;
      case kSaveDc: if (saved.size() < 1024) saved.push_back(mapping); break;
      case kRestoreDc:
        if (size >= 12) {
          const int32_t which = f.I32LE(pos + 8);
          // Only relative restores are followed: -1 is the latest save. With three saved, -2 takes
          // the second and leaves one on the stack. Zero, a positive number or a depth beyond the
          // stack leaves the mapping as it is. Widening before the negation keeps the smallest
          // 32-bit number from overflowing.
          if (which < 0 && size_t(-int64_t(which)) <= saved.size()) {
            mapping = saved[saved.size() - size_t(-int64_t(which))];
            saved.resize(saved.size() - size_t(-int64_t(which)));
          }
        }
        break;
      case kBitBlt: case kStretchBlt: case kSetDiBitsToDevice: case kStretchDiBits:
        draws.push_back({pos, type, mapping});
        break;
      default: break;
    }
    if (type == kEof) break;
    pos += size;
  }
  if (draws.empty()) Fail("the enhanced metafile holds nothing that can be shown (only vector drawing records)");

  // Scaling can bring the shorter side of a long, thin frame below half a pixel, which would round
  // to zero; it is kept at one.
  QImage canvas = NewOpaqueImage(std::max<int64_t>(1, std::llround(widthPx * scale)),
                                 std::max<int64_t>(1, std::llround(heightPx * scale)));
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // With the scale set on the painter, the targets below stay in unscaled device pixels.
  painter.scale(scale, scale);
  int drawn = 0;
  std::string firstProblem;
  for (const Draw& d : draws) {
    const size_t r = d.record;
    const size_t size = f.U32LE(r + 4);
    // Destination: the record's device bounds when it has them, else its logical rectangle.
    const int32_t bl = f.I32LE(r + 8), bt = f.I32LE(r + 12), br = f.I32LE(r + 16), bb = f.I32LE(r + 20);
    int64_t xDest = f.I32LE(r + 24), yDest = f.I32LE(r + 28), cxDest = 0, cyDest = 0;
    size_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
    int64_t xSrc = 0, ySrc = 0, cxSrc = 0, cySrc = 0;
    // This value stays for kSetDiBitsToDevice, which reads no operation of its own. The operation
    // matters only when a record carries no bitmap.
    uint32_t rop = 0x00cc0020;
    switch (d.type) {
      case kBitBlt:
      case kStretchBlt:
        // The minimum covers the last field read for the type: offset 96 plus 4 for kBitBlt, 104
        // plus 4 for kStretchBlt. Inside this switch, continue moves on to the next record.
        if (size < (d.type == kBitBlt ? 100u : 108u)) continue;
        cxDest = f.I32LE(r + 32); cyDest = f.I32LE(r + 36); rop = f.U32LE(r + 40);
        xSrc = f.I32LE(r + 44); ySrc = f.I32LE(r + 48);
        offBmi = f.U32LE(r + 84); cbBmi = f.U32LE(r + 88); offBits = f.U32LE(r + 92); cbBits = f.U32LE(r + 96);
        if (d.type == kStretchBlt) { cxSrc = f.I32LE(r + 100); cySrc = f.I32LE(r + 104); }
        else { cxSrc = cxDest; cySrc = cyDest; }
        break;
      case kSetDiBitsToDevice:
        if (size < 76) continue;
        xSrc = f.I32LE(r + 32); ySrc = f.I32LE(r + 36); cxSrc = f.I32LE(r + 40); cySrc = f.I32LE(r + 44);
        offBmi = f.U32LE(r + 48); cbBmi = f.U32LE(r + 52); offBits = f.U32LE(r + 56); cbBits = f.U32LE(r + 60);
        // This record stores no destination size: its pixels are laid one to one, so the source
        // size serves for both.
        cxDest = cxSrc; cyDest = cySrc;
        break;
      case kStretchDiBits:
        if (size < 80) continue;
        xSrc = f.I32LE(r + 32); ySrc = f.I32LE(r + 36); cxSrc = f.I32LE(r + 40); cySrc = f.I32LE(r + 44);
        offBmi = f.U32LE(r + 48); cbBmi = f.U32LE(r + 52); offBits = f.U32LE(r + 56); cbBits = f.U32LE(r + 60);
        rop = f.U32LE(r + 68); cxDest = f.I32LE(r + 72); cyDest = f.I32LE(r + 76);
        break;
    }
    QRectF target;
    // Bounds include their last pixel, hence the + 1: left 10 and right 19 are 10 pixels. Bounds
    // of a single point, such as all zeros, count as absent and the logical rectangle is used.
    if (br >= bl && bb >= bt && (br > bl || bb > bt)) {
      target = QRectF(bl - originX, bt - originY, double(br) - bl + 1, double(bb) - bt + 1);
    } else {
      const QPointF a = d.mapping.Map(double(xDest), double(yDest)), b = d.mapping.Map(double(xDest + cxDest), double(yDest + cyDest));
      target = QRectF(a, b).normalized().translated(-originX, -originY);
    }
    if (target.isEmpty()) continue;
    if (cbBmi == 0) {
      // No source bitmap: only the plain fills can be shown without the brush.
      if (rop == kBlackness || rop == kWhiteness) {
        // A fill counts as drawn, so a file holding nothing but a plain white fill succeeds.
        painter.fillRect(target, rop == kBlackness ? Qt::black : Qt::white);
        ++drawn;
      }
      continue;
    }
    // Offsets count from the record's start. Each length is compared with what remains after its
    // offset, so no sum can wrap. A bad range drops this record only.
    if (offBmi > size || cbBmi > size - offBmi || offBits > size || cbBits > size - offBits) continue;
    try {
      const ByteView record(f.data() + r, size, "enhanced metafile");
      DibResult dib = DecodeDib(record, offBmi, offBits, offBits + cbBits);
      QImage source = OverWhite(dib.image);
      QRect sourceRect(0, 0, source.width(), source.height());
      if (cxSrc > 0 && cySrc > 0) {
        // The wanted part is cut to the bitmap: 50 columns from 80 in a bitmap 100 wide become the
        // 20 from 80 to 99. A start at or beyond the edge leaves nothing, and then the whole
        // bitmap is used.
        const QRect wanted(int(std::clamp<int64_t>(xSrc, 0, source.width())),
                           int(std::clamp<int64_t>(ySrc, 0, source.height())),
                           int(std::min<int64_t>(cxSrc, source.width())), int(std::min<int64_t>(cySrc, source.height())));
        sourceRect = wanted.intersected(sourceRect);
        if (sourceRect.isEmpty()) sourceRect = QRect(0, 0, source.width(), source.height());
      }
      painter.drawImage(target, source, sourceRect);
      ++drawn;
    } catch (const Error& e) {
      // One undecodable bitmap does not stop the rest; the first reason is kept and reported only
      // if no record could be drawn.
      if (firstProblem.empty()) firstProblem = e.what();
    }
  }
  // Painting ends before the return, since the painter would otherwise still be active on the
  // canvas when it is handed over.
  painter.end();
  if (drawn == 0)
    Fail("the enhanced metafile holds nothing that can be shown" +
         (firstProblem.empty() ? std::string() : " (" + firstProblem + ")"));
  return canvas;
}

QImage ReadWmf(const QByteArray& bytes) { return ReadWithMagick(bytes, "WMF", "Windows metafile"); }

}  // namespace kadrio::formats
