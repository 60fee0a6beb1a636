// Every kernel of the resampler, shrinking a 24-megapixel picture to 600 x 400 and enlarging a
// captured 362 x 466 frame to 1652 x 2124, as the program runs it (vector code, every core).
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>

#include "BenchPictures.h"
#include "imaging/bitmapstuff.h"

namespace {

using namespace kadrio;

QImage Pattern(int w, int h) { return bench::MakePicture(w, h); }

const char* const kFilterNames[] = {"box", "triangle", "hermite", "bell", "bspline", "lanczos3", "mitchell", "stretch"};

void Run(benchmark::State& state, const QImage& source, int w, int h) {
  const auto filter = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    QImage g = source;  // shares the pixels: the resampler only reads them
    ResampleGraphic(&g, w, h, filter);
    benchmark::DoNotOptimize(g.constBits());
  }
  state.SetLabel(kFilterNames[filter]);
}

void BM_Filter_6000x4000_to_600x400(benchmark::State& state) {
  static const QImage source = Pattern(6000, 4000);
  Run(state, source, 600, 400);
}

void BM_Filter_362x466_to_1652x2124(benchmark::State& state) {
  static const QImage source = Pattern(362, 466);
  Run(state, source, 1652, 2124);
}

BENCHMARK(BM_Filter_6000x4000_to_600x400)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Filter_362x466_to_1652x2124)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
