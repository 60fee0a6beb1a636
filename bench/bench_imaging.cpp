// Imaging benchmarks. The argument of most benchmarks picks the code path:
//   0 = plain C++ on one thread (the unoptimised baseline),
//   1 = vector code on one thread,
//   2 = vector code on every core (what the program runs).
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>
#include <memory>
#include <string>

#include "BenchPictures.h"
#include "imaging/PhotoCut.h"
#include "imaging/bitmapstuff.h"
#include "imaging/parallel.h"

namespace {

using namespace kadrio;

QImage MakePicture(int w, int h) { return bench::MakePicture(w, h); }

const QImage& Picture24MP() {
  static const QImage img = MakePicture(6000, 4000);
  return img;
}
const QImage& Picture12MP() {
  static const QImage img = MakePicture(4000, 3000);
  return img;
}
const QImage& PictureSmall() {
  static const QImage img = MakePicture(362, 466);
  return img;
}

void SetPath(const benchmark::State& state) {
  const auto mode = state.range(0);
  imaging::tuning().simd = mode != 0;
  imaging::tuning().threads = mode == 2 ? 0 : 1;
}

const char* PathName(int64_t mode) { return mode == 0 ? "plain 1 thread" : mode == 1 ? "vector 1 thread" : "vector all cores"; }

void Resample(benchmark::State& state, const QImage& source, int w, int h, uint8_t filter) {
  SetPath(state);
  for (auto _ : state) {
    QImage g = source;  // shares the pixels: the resampler only reads them
    ResampleGraphic(&g, w, h, filter);
    benchmark::DoNotOptimize(g.constBits());
  }
  state.SetLabel(PathName(state.range(0)));
  state.SetBytesProcessed(state.iterations() * source.sizeInBytes());
}

void BM_Lanczos3_6000x4000_to_600x400(benchmark::State& state) { Resample(state, Picture24MP(), 600, 400, 5); }
void BM_Lanczos3_4000x3000_to_413x531(benchmark::State& state) { Resample(state, Picture12MP(), 413, 531, 5); }
void BM_Lanczos3_362x466_to_413x531(benchmark::State& state) { Resample(state, PictureSmall(), 413, 531, 5); }
void BM_PlainStretch_6000x4000_to_600x400(benchmark::State& state) { Resample(state, Picture24MP(), 600, 400, 7); }

template <void (*Op)(QImage&, int32_t)>
void Tone(benchmark::State& state) {
  SetPath(state);
  QImage img = Picture24MP().copy();
  for (auto _ : state) {
    Op(img, 10);
    benchmark::DoNotOptimize(img.constBits());
  }
  state.SetLabel(PathName(state.range(0)));
  state.SetBytesProcessed(state.iterations() * img.sizeInBytes());
}

// As the undo history makes it: the picture shares its pixels with a snapshot when it changes.
void BM_Lighten10_AfterSnapshot(benchmark::State& state) {
  SetPath(state);
  QImage img = Picture24MP().copy();
  for (auto _ : state) {
    QImage snapshot = img;
    Lighten(img, 10);
    benchmark::DoNotOptimize(img.constBits());
  }
  state.SetLabel(PathName(state.range(0)));
  state.SetBytesProcessed(state.iterations() * img.sizeInBytes());
}

void BM_Sharpen2_24MP(benchmark::State& state) {
  SetPath(state);
  const QImage source = Picture24MP();
  for (auto _ : state) {
    QImage g = source;
    Sharpen(g, 2.0f);
    benchmark::DoNotOptimize(g.constBits());
  }
  state.SetLabel(PathName(state.range(0)));
  state.SetBytesProcessed(state.iterations() * source.sizeInBytes());
}

// The memory floor: a copy of the 72 MB picture into a new picture, and into one that exists.
void BM_CopyPicture_24MP(benchmark::State& state) {
  const QImage& source = Picture24MP();
  for (auto _ : state) {
    QImage c = source.copy();
    benchmark::DoNotOptimize(c.constBits());
  }
  state.SetBytesProcessed(state.iterations() * source.sizeInBytes());
}

void BM_Memcpy_24MP(benchmark::State& state) {
  const QImage& source = Picture24MP();
  const auto size = static_cast<size_t>(source.sizeInBytes());
  std::unique_ptr<uint8_t[]> dst(new uint8_t[size]);
  std::memset(dst.get(), 0, size);
  for (auto _ : state) {
    std::memcpy(dst.get(), source.constBits(), size);
    benchmark::DoNotOptimize(dst.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * source.sizeInBytes());
}

// Ctrl+R from the photo's own pixels without the window's pause: the UK frame of the default
// window (106 x 137 over a 24 MP photo shown 511 x 341) mapped, cut and resampled to 413 x 531.
void BM_FullResolutionCut_24MP_to_413x531(benchmark::State& state) {
  SetPath(state);
  const QImage& photo = Picture24MP();
  const Box cut = MapFrameToPhoto(Box{197, 32, 106, 137}, Rect(0, 0, 511, 341), photo.width(), photo.height());
  for (auto _ : state) {
    QImage g = CutFrame(photo, cut);
    ResizeToRect(g, Rect(0, 0, 413, 531), 5);
    benchmark::DoNotOptimize(g.constBits());
  }
  state.SetLabel(std::string(PathName(state.range(0))) + ", cut " + std::to_string(cut.width) + " x " +
                 std::to_string(cut.height));
}

#define PATHS ->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_Lanczos3_6000x4000_to_600x400) PATHS;
BENCHMARK(BM_Lanczos3_4000x3000_to_413x531) PATHS;
BENCHMARK(BM_Lanczos3_362x466_to_413x531) PATHS;
BENCHMARK(BM_FullResolutionCut_24MP_to_413x531) PATHS;
BENCHMARK(BM_PlainStretch_6000x4000_to_600x400)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Tone<Lighten>)->Name("BM_Lighten10_24MP") PATHS;
BENCHMARK(Tone<Darken>)->Name("BM_Darken10_24MP") PATHS;
BENCHMARK(Tone<Contrast>)->Name("BM_Contrast10_24MP") PATHS;
BENCHMARK(BM_Lighten10_AfterSnapshot) PATHS;
BENCHMARK(BM_Sharpen2_24MP) PATHS;
BENCHMARK(BM_CopyPicture_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
