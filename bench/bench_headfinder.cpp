// The head finder on a 24 MP photo after decoding: a portrait enlarged into a 6000 x 4000
// frame, in the program's working format and as 32-bit pixels. The networks are loaded once
// before the clock starts (the first call), as in the program after its first photo. The
// argument is the number of threads the networks and the shrinking run on (2: this machine's
// cores; 1 shows the work itself, whatever else the machine is doing).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "imaging/bitmapstuff.h"
#include "vision/HeadFinder.h"

namespace {

using namespace kadrio;

QImage Portrait24MP(QImage::Format format) {
  const QImage face(QStringLiteral(KADRIO_BENCH_FACES "/monalisa.jpg"));
  if (face.isNull()) throw std::runtime_error("missing " KADRIO_BENCH_FACES "/monalisa.jpg");
  QImage photo(6000, 4000, QImage::Format_RGB32);
  photo.fill(QColor(90, 100, 80));
  {
    QPainter p(&photo);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(1800, 0, 2573, 4000), face);  // the portrait scaled to the frame's height
  }
  return photo.convertToFormat(format);
}

void FindHead24MP(benchmark::State& state, QImage::Format format) {
  const QImage photo = Portrait24MP(format);
  if (!vision::FindHead(photo)) {
    state.SkipWithError("no face found");
    return;
  }
  cv::setNumThreads(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vision::FindHead(photo));
}

void BM_FindHead_24MP_Working(benchmark::State& state) { FindHead24MP(state, kWorkingFormat); }
void BM_FindHead_24MP_RGB32(benchmark::State& state) { FindHead24MP(state, QImage::Format_RGB32); }

void BM_FindHead_512x512(benchmark::State& state) {
  const QImage face = QImage(QStringLiteral(KADRIO_BENCH_FACES "/astronaut.jpg")).convertToFormat(kWorkingFormat);
  benchmark::DoNotOptimize(vision::FindHead(face));
  cv::setNumThreads(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vision::FindHead(face));
}

BENCHMARK(BM_FindHead_24MP_Working)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindHead_24MP_RGB32)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindHead_512x512)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
