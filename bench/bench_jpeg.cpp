// JPEG through our own code: encoding into memory and into a file with its density, decoding
// through the picture registry as a loaded file is; and the other readers a large photo meets.
//
// Beside ours, the same work done by the JPEG library's own interface with nothing of ours in
// between (BM_*_Library): the same bytes decoded into 32-bit blue-green-red-pad pixels, the
// same pixels encoded at the same quality. Run both in one go, interleaved, and compare medians:
//   kadrio_benchmarks --benchmark_filter='codeJpeg_24MP' --benchmark_repetitions=15
//                     --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "LibraryJpeg.h"
#include "output/JpegOutput.h"
#include "formats/PictureRegistry.h"

namespace {

using namespace kadrio;

// Smooth shading with a little grain, so the encoder sees something like a photo.
QImage PhotoLike(int w, int h) {
  QImage img(w, h, QImage::Format_BGR888);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>(seed >> 28) - 8;
      const double fx = double(x) / w, fy = double(y) / h;
      const int base = static_cast<int>(128 + 90 * std::sin(6.0 * fx + 3.0 * fy) * std::cos(4.0 * fy));
      auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      row[3 * x] = clamp(base + grain);
      row[3 * x + 1] = clamp(static_cast<int>(200 * fy) + grain);
      row[3 * x + 2] = clamp(static_cast<int>(220 * fx) + grain);
    }
  }
  return img;
}

const QImage& Photo24MP() {
  static const QImage img = PhotoLike(6000, 4000);
  return img;
}

const QByteArray& Jpeg24MP() {
  static const QByteArray bytes = [] {
    QByteArray b;
    EncodeJpeg(Photo24MP(), 90, b);
    return b;
  }();
  return bytes;
}

QByteArray Written(const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.write(Photo24MP().convertToFormat(QImage::Format_RGB32));
  return bytes;
}

void BM_EncodeJpeg_24MP_q80(benchmark::State& state) {
  const QImage& picture = Photo24MP();
  QByteArray out;
  for (auto _ : state) {
    EncodeJpeg(picture, 80, out);
    benchmark::DoNotOptimize(out.constData());
  }
  state.counters["bytes_out"] = static_cast<double>(out.size());
  state.SetBytesProcessed(state.iterations() * picture.sizeInBytes());
}

// The library alone: default settings and quality 80, all rows handed over at once, into an
// output buffer the caller keeps from one encode to the next (the library grows it if need be).
void BM_EncodeJpeg_24MP_q80_Library(benchmark::State& state) {
  const QImage& picture = Photo24MP();
  static bench::LibraryEncodeBuffer buffer;
  unsigned long size = 0;
  for (auto _ : state) {
    size = bench::LibraryEncodeBgr(picture, 80, buffer);
    benchmark::DoNotOptimize(buffer.kept);
  }
  state.counters["bytes_out"] = static_cast<double>(size);
  state.SetBytesProcessed(state.iterations() * picture.sizeInBytes());
}

void BM_EncodeJpeg_413x531_q80(benchmark::State& state) {
  static const QImage picture = PhotoLike(413, 531);
  QByteArray out;
  for (auto _ : state) {
    EncodeJpeg(picture, 80, out);
    benchmark::DoNotOptimize(out.constData());
  }
}

// "Save as a JPEG": encode, density, temporary file beside the target, rename over it.
void BM_SaveJpeg_24MP_File(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sheet.jpg"));
  const QImage& picture = Photo24MP();
  for (auto _ : state) {
    const SaveJpegResult r = SaveJpeg(picture, path, 80, 4, 35);
    benchmark::DoNotOptimize(r.densityWritten);
  }
}

void Decode(benchmark::State& state, const char* extension, const QByteArray& bytes) {
  RegisterStandardReaders();
  for (auto _ : state) {
    QImage picture = PictureRegistry::Instance().LoadFromBytes(extension, bytes);
    benchmark::DoNotOptimize(picture.constBits());
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_DecodeJpeg_24MP(benchmark::State& state) { Decode(state, "jpg", Jpeg24MP()); }

// The library alone: the same bytes into blue-green-red-pad pixels (the layout our reader
// returns), all rows at once into a buffer the caller keeps from one decode to the next.
void BM_DecodeJpeg_24MP_Library(benchmark::State& state) {
  const QByteArray& bytes = Jpeg24MP();
  static bench::LibraryDecodeBuffer buffer;
  for (auto _ : state) {
    bench::LibraryDecodeBgrx(bytes, buffer);
    benchmark::DoNotOptimize(buffer.pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_DecodeBmp_24MP(benchmark::State& state) {
  static const QByteArray bmp = Written("bmp");
  Decode(state, "bmp", bmp);
}

void BM_DecodePng_24MP(benchmark::State& state) {
  static const QByteArray png = Written("png");
  Decode(state, "png", png);
}

void BM_DecodePpm_24MP(benchmark::State& state) {
  static const QByteArray ppm = Written("ppm");
  Decode(state, "ppm", ppm);
}

BENCHMARK(BM_EncodeJpeg_24MP_q80)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeJpeg_24MP_q80_Library)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeJpeg_413x531_q80)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveJpeg_24MP_File)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpeg_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpeg_24MP_Library)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeBmp_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePng_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePpm_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
