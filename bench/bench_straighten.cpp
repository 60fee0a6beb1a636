// The straightened cut against the plain cut, both from a 12 MP photo to a 413 x 531 photo
// (35 x 45 mm at 300 dpi): the plain cut copies the frame and resamples it with Lanczos3, the
// straightened one turns the same frame by 5° about the eyes on the way.
// Argument: 1 = one thread, 2 = every core the process may use (what the program runs).
#include <benchmark/benchmark.h>

#include <QImage>

#include "BenchPictures.h"
#include "imaging/PhotoCut.h"
#include "imaging/Straighten.h"
#include "imaging/bitmapstuff.h"
#include "imaging/parallel.h"

namespace {

using namespace kadrio;

const QImage& Photo12MP() {
  static const QImage img = bench::MakePicture(4000, 3000);
  return img;
}

// A head of about 1900 pixels in a 4000 x 3000 photo: the frame is 2300 x 2950 pixels.
constexpr Box kFrame{850, 25, 2300, 2950};
constexpr int kOutWidth = 413, kOutHeight = 531;

void SetThreads(const benchmark::State& state) {
  imaging::tuning().simd = true;
  imaging::tuning().threads = state.range(0) == 1 ? 1 : 0;
}

void BM_PlainCut_12MP_to_413x531(benchmark::State& state) {
  SetThreads(state);
  for (auto _ : state) {
    QImage cut = CutFrame(Photo12MP(), kFrame);
    ResizeToRect(cut, Rect(0, 0, kOutWidth, kOutHeight), 5);
    benchmark::DoNotOptimize(cut.constBits());
  }
  imaging::tuning() = {};
}

void BM_StraightenedCut_12MP_to_413x531(benchmark::State& state) {
  SetThreads(state);
  for (auto _ : state) {
    const QImage cut = CutStraightened(Photo12MP(), kFrame, 5, 2000, 1100, kOutWidth, kOutHeight);
    benchmark::DoNotOptimize(cut.constBits());
  }
  imaging::tuning() = {};
}

// The same turn without reduction (a frame cut at its own size), where no pre-reduction helps.
void BM_StraightenedCut_12MP_FullSize(benchmark::State& state) {
  SetThreads(state);
  for (auto _ : state) {
    const QImage cut = CutStraightened(Photo12MP(), kFrame, 5, 2000, 1100, kFrame.width, kFrame.height);
    benchmark::DoNotOptimize(cut.constBits());
  }
  imaging::tuning() = {};
}

void BM_PlainCut_12MP_FullSize(benchmark::State& state) {
  SetThreads(state);
  for (auto _ : state) {
    const QImage cut = CutFrame(Photo12MP(), kFrame);
    benchmark::DoNotOptimize(cut.constBits());
  }
  imaging::tuning() = {};
}

}  // namespace

#define THREADS ->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_PlainCut_12MP_to_413x531) THREADS;
BENCHMARK(BM_StraightenedCut_12MP_to_413x531) THREADS;
BENCHMARK(BM_PlainCut_12MP_FullSize) THREADS;
BENCHMARK(BM_StraightenedCut_12MP_FullSize) THREADS;
