// Every photo check on a 413 x 531 capture (35 x 45 mm at 300 dpi), face finding included.
// The networks are loaded before the clock starts. The argument is the number of threads the
// networks run on (2: this machine's cores).
#include <benchmark/benchmark.h>

#include <QImage>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "imaging/bitmapstuff.h"
#include "vision/PhotoCheck.h"

namespace {

using namespace kadrio;

void BM_PhotoCheck_413x531(benchmark::State& state) {
  const QImage face(QStringLiteral(KADRIO_BENCH_FACES "/monalisa.jpg"));
  if (face.isNull()) throw std::runtime_error("missing " KADRIO_BENCH_FACES "/monalisa.jpg");
  // The head and shoulders, cut about as a capture frames them.
  const QImage capture =
      face.copy(QRect(100, 20, 560, 720)).scaled(413, 531, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          .convertToFormat(kWorkingFormat);
  const vision::PhotoRules rules;
  if (vision::CheckPhoto(capture, 300, rules).checks.empty()) {
    state.SkipWithError("no report");
    return;
  }
  cv::setNumThreads(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vision::CheckPhoto(capture, 300, rules));
}

BENCHMARK(BM_PhotoCheck_413x531)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
