// The head finder on a 24 MP photo after decoding: a portrait enlarged into a 6000 x 4000
// frame, in the program's working format and as 32-bit pixels; the second search (for small
// faces) on faceless 24 MP photos, and the whole finder on a small face in one. The networks are loaded once
// before the clock starts (the first call), as in the program after its first photo. The
// argument is the number of threads the networks and the shrinking run on (2: this machine's
// cores; 1 shows the work itself, whatever else the machine is doing).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <mutex>
#include <random>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "imaging/bitmapstuff.h"
#include "vision/FaceModels.h"
#include "vision/HeadFinder.h"
#include "vision/Sampling.h"
#include "vision/SmallFaces.h"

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

// Faceless 24 MP photos for the second search: a plain colour, noise, and a busy drawn scene
// (sky, hills, trees, houses, lines) whose tiles all have edges and colours.
enum class Faceless { Plain, Noise, Busy };

QImage Faceless24MP(Faceless kind) {
  QImage photo(6000, 4000, QImage::Format_RGB32);
  std::mt19937 rng(11);
  if (kind == Faceless::Plain) {
    photo.fill(QColor(150, 140, 120));
  } else if (kind == Faceless::Noise) {
    for (int y = 0; y < photo.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
      for (int x = 0; x < photo.width(); ++x) row[x] = rng() | 0xFF000000u;
    }
  } else {
    QPainter p(&photo);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 2000);
    sky.setColorAt(0, QColor(70, 120, 200));
    sky.setColorAt(1, QColor(220, 230, 240));
    p.fillRect(photo.rect(), sky);
    std::uniform_int_distribution<int> channel(0, 255), x(0, 6000), y(1200, 4000), size(40, 600);
    for (int i = 0; i < 12; ++i) {  // hills
      const int cx = x(rng), top = y(rng);
      const QPointF hill[] = {{cx - 2000.0, 4000}, {double(cx), double(top)}, {cx + 2000.0, 4000}};
      p.setBrush(QColor(40 + channel(rng) / 4, 90 + channel(rng) / 4, 40));
      p.drawPolygon(hill, 3);
    }
    for (int i = 0; i < 400; ++i) {  // trees, houses, rocks
      p.setBrush(QColor(channel(rng), channel(rng), channel(rng)));
      const int w = size(rng), h = size(rng);
      if (i % 3)
        p.drawEllipse(x(rng), y(rng) - h, w, h);
      else
        p.drawRect(x(rng), y(rng) - h, w, h);
    }
    for (int i = 0; i < 300; ++i) {  // branches, fences, wires
      p.setPen(QPen(QColor(channel(rng), channel(rng), channel(rng)), 4 + i % 12));
      p.drawLine(x(rng), y(rng) - 1200, x(rng), y(rng) - 1200);
    }
  }
  return photo.convertToFormat(kWorkingFormat);
}

// The second search alone (the person mask, the people's heads, the tiles), on the working copy
// of a faceless 24 MP photo: what a photo without a face costs beyond the first search.
void BM_SmallFaces_24MP_Faceless(benchmark::State& state, Faceless kind) {
  const QImage photo = Faceless24MP(kind);
  vision::FaceModels* models = vision::SharedFaceModels();
  if (!models) {
    state.SkipWithError("no face models");
    return;
  }
  const vision::WorkingCopy work = vision::MakeWorkingCopy(photo, 1024);
  cv::setNumThreads(int(state.range(0)));
  std::lock_guard lock(models->mutex);
  size_t found = vision::DetectSmallFaces(work.rgb, *models).size();  // the networks warmed up
  for (auto _ : state) found = vision::DetectSmallFaces(work.rgb, *models).size();
  state.counters["faces"] = double(found);
}

void BM_SmallFaces_24MP_Plain(benchmark::State& state) { BM_SmallFaces_24MP_Faceless(state, Faceless::Plain); }
void BM_SmallFaces_24MP_Noise(benchmark::State& state) { BM_SmallFaces_24MP_Faceless(state, Faceless::Noise); }
void BM_SmallFaces_24MP_Busy(benchmark::State& state) { BM_SmallFaces_24MP_Faceless(state, Faceless::Busy); }

// The whole head finder on the busy faceless scene (both searches, nothing found), and on the
// same scene holding one face of 1/40 of its shorter side (found by the second search).
void BM_FindHead_24MP_Faceless(benchmark::State& state) {
  const QImage photo = Faceless24MP(Faceless::Busy);
  benchmark::DoNotOptimize(vision::FindHead(photo));
  cv::setNumThreads(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vision::FindHead(photo));
}

void BM_FindHead_24MP_SmallFace(benchmark::State& state) {
  QImage photo = Faceless24MP(Faceless::Busy);
  {
    const QImage face(QStringLiteral(KADRIO_BENCH_FACES "/astronaut.jpg"));
    QPainter p(&photo);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = 4000.0 / 25 / 164;  // the head (164 pixels crown to chin) 1/25 of 4000
    p.drawImage(QRectF(2500, 700, face.width() * scale, face.height() * scale), face);
  }
  if (!vision::FindHead(photo)) {
    state.SkipWithError("no face found");
    return;
  }
  cv::setNumThreads(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vision::FindHead(photo));
}

BENCHMARK(BM_FindHead_24MP_Working)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindHead_24MP_RGB32)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindHead_512x512)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallFaces_24MP_Plain)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallFaces_24MP_Noise)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallFaces_24MP_Busy)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindHead_24MP_Faceless)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindHead_24MP_SmallFace)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
