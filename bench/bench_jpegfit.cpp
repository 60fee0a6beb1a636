// Fitting a 1200 x 1200 photo under 240 KiB, as "Save as a JPEG" does for an online form's limit:
// the time of the whole bisection and the number of encodes it took (the "encodes" counter).
#include <benchmark/benchmark.h>

#include <QImage>
#include <random>

#include "BenchPictures.h"
#include "output/JpegFit.h"

namespace {

using namespace kadrio;

// The benchmark picture with sensor-like noise of up to +-`amplitude` on every channel.
QImage NoisyPhoto(int w, int h, int amplitude) {
  QImage img = bench::MakePicture(w, h);
  std::mt19937 rng(1200);
  std::uniform_int_distribution<int> noise(-amplitude, amplitude);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = img.scanLine(y);
    for (int i = 0; i < 3 * w; ++i) row[i] = static_cast<uint8_t>(std::clamp(row[i] + noise(rng), 0, 255));
  }
  return img;
}

void Fit(benchmark::State& state, const QImage& picture) {
  FittedJpeg fit;
  for (auto _ : state) {
    fit = FitJpeg(picture, 90, 240 * 1024, 600, QString());
    benchmark::DoNotOptimize(fit.bytes.data());
  }
  state.counters["encodes"] = fit.encodes;
  state.counters["quality"] = fit.quality;
  state.counters["KiB"] = double(fit.size) / 1024;
  if (!fit.fits) state.SkipWithError("the picture does not fit 240 KiB even at quality 10");
}

void BM_FitJpeg_1200_NoisyPhoto_240KiB(benchmark::State& state) {
  static const QImage picture = NoisyPhoto(1200, 1200, 24);
  Fit(state, picture);
}

void BM_FitJpeg_1200_SmoothPhoto_240KiB(benchmark::State& state) {
  static const QImage picture = bench::MakePicture(1200, 1200);
  Fit(state, picture);
}

}  // namespace

BENCHMARK(BM_FitJpeg_1200_NoisyPhoto_240KiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitJpeg_1200_SmoothPhoto_240KiB)->Unit(benchmark::kMillisecond)->UseRealTime();
