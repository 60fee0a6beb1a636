// The plain background on a 12 MP photo's cut at 300 dpi (35 x 45 mm, 413 x 531): the person
// matte (the network's pass and the guided filter) and the composite with its colour estimate,
// the networks loaded before the clock starts; and auto light's curve and its application. The
// argument is the number of threads the network runs on (2: this machine's cores). The memory
// these take is measured by bench/plainbackground_memory.cpp.
#include <benchmark/benchmark.h>

#include <QImage>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "imaging/AutoLight.h"
#include "imaging/Composite.h"
#include "imaging/bitmapstuff.h"
#include "vision/PersonMatte.h"
#include "PlainBackgroundCut.h"

namespace {

using namespace kadrio;

void BM_PlainBackground_12MP_Cut(benchmark::State& state) {
  const QImage cut = bench::TwelveMegapixelCut(KADRIO_BENCH_FACES "/hopper.jpg");
  if (!vision::MattePerson(cut)) {
    state.SkipWithError("the networks could not be loaded");
    return;
  }
  cv::setNumThreads(int(state.range(0)));
  for (auto _ : state) {
    QImage picture = cut.copy();
    const std::optional<AlphaMatte> matte = vision::MattePerson(picture);
    ComposeOnColour(picture, *matte, Rgb8{254, 254, 254});
    benchmark::DoNotOptimize(picture.constBits());
  }
}

void BM_PlainBackground_ComposeOnly(benchmark::State& state) {
  const QImage cut = bench::TwelveMegapixelCut(KADRIO_BENCH_FACES "/hopper.jpg");
  const std::optional<AlphaMatte> matte = vision::MattePerson(cut);
  if (!matte) {
    state.SkipWithError("the networks could not be loaded");
    return;
  }
  for (auto _ : state) {
    QImage picture = cut.copy();
    ComposeOnColour(picture, *matte, Rgb8{254, 254, 254});
    benchmark::DoNotOptimize(picture.constBits());
  }
}

void BM_AutoLight_Cut(benchmark::State& state) {
  QImage cut = bench::TwelveMegapixelCut(KADRIO_BENCH_FACES "/hopper.jpg");
  const FaceArea face{cut.width() * 0.35, cut.height() * 0.3, cut.width() * 0.3, cut.height() * 0.35};
  for (auto _ : state) {
    QImage picture = cut.copy();
    ApplyLightCurve(picture, AutoLightCurve(picture, face));
    benchmark::DoNotOptimize(picture.constBits());
  }
}

BENCHMARK(BM_PlainBackground_12MP_Cut)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainBackground_ComposeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoLight_Cut)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
