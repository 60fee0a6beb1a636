// The print sheet and the undo history: tiling a photo into Cols x Rows copies, tiling a sheet
// again, and the snapshot an adjustment stores before it changes the picture.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>

#include "imaging/BitMapList.h"
#include "imaging/PaperSheet.h"
#include "imaging/Tiling.h"
#include "imaging/bitmapstuff.h"

namespace {

using namespace kadrio;

QImage Pattern(int w, int h) {
  QImage img(w, h, QImage::Format_BGR888);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = static_cast<uint8_t>(x * 7 + y);
      row[3 * x + 1] = static_cast<uint8_t>(y * 3);
      row[3 * x + 2] = static_cast<uint8_t>(x ^ y);
    }
  }
  return img;
}

void Tile(benchmark::State& state, int w, int h) {
  const QImage picture = Pattern(w, h);
  const int cols = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  int64_t sheetBytes = 0;
  for (auto _ : state) {
    QImage sheet = TileImage(picture, cols, rows);
    sheetBytes = sheet.sizeInBytes();
    benchmark::DoNotOptimize(sheet.constBits());
  }
  state.SetBytesProcessed(state.iterations() * sheetBytes);
}

// The usual sheet: a 413 x 531 photo, 4 x 2 copies.
void BM_Tile_413x531(benchmark::State& state) { Tile(state, 413, 531); }
// The sheet tiled again (1652 x 1062, 4 x 2: 6608 x 2124 pixels).
void BM_Tile_1652x1062(benchmark::State& state) { Tile(state, 1652, 1062); }
// A small photo as the comparison script tiles it.
void BM_Tile_362x466(benchmark::State& state) { Tile(state, 362, 466); }

// A 4 x 6 in sheet of 8 photos at 300 dpi: 4 x 2 photos of 413 x 531 pixels (35 x 45 mm), 2 mm
// apart with cut lines, on 1798 x 1199 pixels; the layout and the sheet together.
void BM_PaperSheet_4x6in_8Photos(benchmark::State& state) {
  const QImage photo = Pattern(413, 531);
  PaperSheetRequest request;
  request.photoWidth = 413;
  request.photoHeight = 531;
  request.dpi = PhotoDensity(413, 35);
  request.paper = PaperSize{101.6, 152.4};
  request.gapMm = 2;
  request.cutLines = true;
  request.cols = 4;
  request.rows = 2;
  for (auto _ : state) {
    const PaperSheetLayout layout = LayOutPaperSheet(request);
    QImage sheet = MakePaperSheet(photo, layout, true);
    benchmark::DoNotOptimize(sheet.constBits());
  }
}

// An adjustment's snapshot of a 24-megapixel picture, and the picture then written: the pixels
// are shared until the write, which pays for the copy.
void BM_SnapshotThenLighten_24MP(benchmark::State& state) {
  QImage picture = Pattern(6000, 4000);
  TBitMapList list;
  for (auto _ : state) {
    list.Insert(picture, 0);
    Lighten(picture, 10);
    list.Clear();
    benchmark::DoNotOptimize(picture.constBits());
  }
}

// Undo: the picture takes back a snapshot.
void BM_UndoGet_24MP(benchmark::State& state) {
  TBitMapList list;
  list.Insert(Pattern(6000, 4000), 0);
  QImage picture;
  for (auto _ : state) {
    list.Get(0, picture);
    benchmark::DoNotOptimize(picture.constBits());
  }
}

BENCHMARK(BM_Tile_413x531)->Args({4, 2})->Args({1, 1})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Tile_362x466)->Args({4, 2})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Tile_1652x1062)->Args({4, 2})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaperSheet_4x6in_8Photos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SnapshotThenLighten_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndoGet_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
