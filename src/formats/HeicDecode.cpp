#include "formats/HeicDecode.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "formats/FormatSupport.h"
#include "formats/HeifHevcLayout.h"
#include "formats/HevcDecoder.h"
#include "formats/YCbCrToBgr.h"
#include "platform/processors.h"

namespace kadrio::formats {

namespace {

// Where canvas pixel (x, y) lands after the turns: (ax x + bx y + cx, ay x + by y + cy) on a
// picture of width x height.
struct Orientation {
  int width = 0, height = 0;
  int ax = 1, bx = 0, cx = 0;
  int ay = 0, by = 1, cy = 0;
};

Orientation Orient(int width, int height, const std::vector<HeifTurn>& turns) {
  Orientation o;
  o.width = width;
  o.height = height;
  for (const HeifTurn& turn : turns) {
    // Each step maps the current (u, v) on w x h anew; the linear forms are composed.
    const Orientation was = o;
    const int w = was.width, h = was.height;
    auto set = [&](int uu, int uv, int u1, int vu, int vv, int v1) {
      // new u = uu u + uv v + u1, new v = vu u + vv v + v1, with u and v the forms of `was`
      o.ax = uu * was.ax + uv * was.ay, o.bx = uu * was.bx + uv * was.by, o.cx = uu * was.cx + uv * was.cy + u1;
      o.ay = vu * was.ax + vv * was.ay, o.by = vu * was.bx + vv * was.by, o.cy = vu * was.cx + vv * was.cy + v1;
    };
    if (turn.kind == HeifTurn::Mirror) {
      // libheif reads axis 0 as a vertical flip (top and bottom swap) and 1 as a horizontal one
      if (turn.value == 0) set(1, 0, 0, 0, -1, h - 1);
      else set(-1, 0, w - 1, 0, 1, 0);
    } else if (turn.value == 1) {                       // a quarter turn anticlockwise
      set(0, 1, 0, -1, 0, w - 1);
      o.width = h, o.height = w;
    } else if (turn.value == 2) {
      set(-1, 0, w - 1, 0, -1, h - 1);
    } else if (turn.value == 3) {                       // three quarters anticlockwise: a quarter clockwise
      set(0, -1, h - 1, 1, 0, 0);
      o.width = h, o.height = w;
    }
  }
  return o;
}

// Calls work(thread, 0) .. work(thread, count - 1) on up to `threads` threads, the calling one
// among them; `thread` (0 .. threads - 1) tells which thread runs the item.
void OnThreads(int threads, const std::function<void(int, int)>& work, int count) {
  std::atomic<int> next{0};
  auto run = [&](int thread) {
    for (int i = next++; i < count; i = next++) work(thread, i);
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < std::min(threads, count); ++t) {
    try {
      helpers.emplace_back(run, t);
    } catch (const std::system_error&) {
      break;  // no more threads: the ones running share the rest
    }
  }
  run(0);
  for (std::thread& helper : helpers) helper.join();
}

// Decodes the tiles into the picture; nothing when one of them does not decode.
std::optional<QImage> Decode(const HevcLayout& layout, const ColourTables& tables) {
  const Orientation o = Orient(layout.width, layout.height, layout.turns);
  QImage picture = NewPicture(o.width, o.height, QImage::Format_BGR888);

  Placement place;
  place.base = picture.bits();
  const ptrdiff_t line = picture.bytesPerLine();
  place.stepX = ptrdiff_t(o.ax) * 3 + ptrdiff_t(o.ay) * line;
  place.stepY = ptrdiff_t(o.bx) * 3 + ptrdiff_t(o.by) * line;
  const int threads = AllowedProcessors();

  if (layout.tiles.size() == 1) {
    place.origin = ptrdiff_t(o.cx) * 3 + ptrdiff_t(o.cy) * line;
    const int w = layout.width, h = layout.height;
    HevcDecoder decoder(threads > 1 ? threads : 0);
    const bool ok = decoder.Decode(layout.tiles[0], layout.tileWidth, layout.tileHeight,
                               [&](const YCbCrPlanes& planes) {
                                 const int bands = std::max(1, std::min(threads * 4, h / 16));
                                 OnThreads(threads, [&](int, int band) {
                                   ConvertToBgr(planes, tables, 0, w, h * band / bands, h * (band + 1) / bands, place);
                                 }, bands);
                               });
    if (!ok) return std::nullopt;
    return picture;
  }

  // Each thread holds one decoded tile: as many at once as would fill the canvas, so a grid of
  // a few huge tiles never holds more than the canvas the budget allowed.
  const int64_t tilePixels = int64_t(layout.tileWidth) * layout.tileHeight;
  const int inFlight = int(std::clamp<int64_t>(int64_t(layout.width) * layout.height / tilePixels, 1, threads));
  std::atomic<bool> failed{false};
  std::vector<std::unique_ptr<HevcDecoder>> decoders;
  for (int t = 0; t < inFlight; ++t) decoders.push_back(std::make_unique<HevcDecoder>(0));
  OnThreads(inFlight, [&](int thread, int index) {
    if (failed) return;
    const int column = index % layout.columns, row = index / layout.columns;
    const int x0 = column * layout.tileWidth, y0 = row * layout.tileHeight;
    const int w = std::min(layout.tileWidth, layout.width - x0), h = std::min(layout.tileHeight, layout.height - y0);
    Placement tile = place;
    tile.origin = ptrdiff_t(o.ax * x0 + o.bx * y0 + o.cx) * 3 + ptrdiff_t(o.ay * x0 + o.by * y0 + o.cy) * line;
    const bool ok = decoders[size_t(thread)]->Decode(layout.tiles[size_t(index)], layout.tileWidth, layout.tileHeight,
                                     [&](const YCbCrPlanes& planes) { ConvertToBgr(planes, tables, 0, w, 0, h, tile); });
    if (!ok) failed = true;
  }, int(layout.tiles.size()));
  if (failed) return std::nullopt;
  return picture;
}

}  // namespace

std::optional<QImage> DecodeHeic(const QByteArray& file) {
  std::optional<HevcLayout> layout = ReadHevcLayout(file);
  if (!layout) return std::nullopt;
  const std::optional<ColourTables> tables = ColourTablesFor(layout->matrix, layout->fullRange);
  if (!tables) return std::nullopt;
  CheckPictureSize(layout->tileWidth, layout->tileHeight);
  if (layout->grid) {
    // Tiles are coded at the size their items give.
    for (const HevcTile& tile : layout->tiles)
      if (CodedSize(tile) != std::make_pair(layout->tileWidth, layout->tileHeight)) return std::nullopt;
  } else {
    // A single picture is shown as coded; its item may give that size after the turns (libheif
    // 1.15 writes it so).
    const auto coded = CodedSize(layout->tiles[0]);
    if (!coded || (*coded != std::make_pair(layout->width, layout->height) &&
                   *coded != std::make_pair(layout->height, layout->width)))
      return std::nullopt;
    layout->width = layout->tileWidth = coded->first;
    layout->height = layout->tileHeight = coded->second;
  }
  return Decode(*layout, *tables);
}

}  // namespace kadrio::formats
