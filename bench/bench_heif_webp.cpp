// A 12-megapixel phone-sized photo (4000 x 3000) as HEIC (a single picture, and a grid of tiles
// as phones write it) and as WebP, decoded through the
// picture registry as a loaded file is, beside the libraries' own decode of the same bytes into
// memory with nothing of ours in between (BM_*_Library): libheif into interleaved red, green,
// blue, libwebp into blue, green, red in a buffer kept from one decode to the next. Run both in
// one go, interleaved, and compare medians:
//   kadrio_benchmarks --benchmark_filter='Decode(Heic|HeicGrid|Webp)_12MP' --benchmark_repetitions=9
//                     --benchmark_enable_random_interleaving=true
// (bench/side_by_side.py does this and prints the ratios.)
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include "HeifGridSample.h"
#include "formats/PictureRegistry.h"

namespace {

using namespace kadrio;

constexpr int kWidth = 4000, kHeight = 3000;

// A real photo enlarged to 12 MP with a little grain, so the encoders see photo-like detail.
const QImage& Photo12MP() {
  static const QImage photo = [] {
    RegisterStandardReaders();
    const QImage face = PictureRegistry::Instance().LoadFromFile(QStringLiteral(KADRIO_BENCH_FACES "/monalisa.jpg"));
    QImage big = face.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB888);
    uint32_t seed = 777;
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = big.scanLine(y);
      for (int x = 0; x < kWidth * 3; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int v = row[x] + int(seed >> 29) - 4;
        row[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
    return big;
  }();
  return photo;
}

void Require(heif_error e, const char* what) {
  if (e.code != heif_error_Ok) {
    std::fprintf(stderr, "%s: %s\n", what, e.message);
    std::abort();
  }
}

heif_error Append(heif_context*, const void* data, size_t size, void* target) {
  static_cast<QByteArray*>(target)->append(static_cast<const char*>(data), qsizetype(size));
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

const QByteArray& Heic12MP() {
  static const QByteArray bytes = [] {
    const QImage& photo = Photo12MP();
    heif_image* image = nullptr;
    Require(heif_image_create(kWidth, kHeight, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image), "create");
    Require(heif_image_add_plane(image, heif_channel_interleaved, kWidth, kHeight, 8), "plane");
    int stride = 0;
    uint8_t* p = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < kHeight; ++y) std::memcpy(p + size_t(y) * size_t(stride), photo.constScanLine(y), kWidth * 3);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    Require(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder), "encoder");
    heif_encoder_set_lossy_quality(encoder, 60);
    heif_encoder_set_parameter(encoder, "preset", "fast");
    Require(heif_context_encode_image(context, image, encoder, nullptr, nullptr), "encode");
    QByteArray out;
    heif_writer writer{1, Append};
    Require(heif_context_write(context, &writer, &out), "write");
    heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    return out;
  }();
  return bytes;
}

// The same photo as a phone lays it out: a grid of 512 x 512 HEVC tiles (8 x 6, the last column
// and row partly shown), turned a quarter as a portrait photo is.
const QByteArray& HeicGrid12MP() {
  static const QByteArray bytes = [] {
    test::GridLayout layout;
    layout.columns = 8, layout.rows = 6, layout.tileWidth = 512, layout.tileHeight = 512;
    layout.width = kWidth, layout.height = kHeight;
    layout.turns = {{'r', 3}};
    layout.quality = 60;
    return test::EncodeHeifGrid(Photo12MP().copy(0, 0, 8 * 512, 6 * 512), layout);
  }();
  return bytes;
}

const QByteArray& Webp12MP() {
  static const QByteArray bytes = [] {
    const QImage& photo = Photo12MP();
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeRGB(photo.constBits(), kWidth, kHeight, int(photo.bytesPerLine()), 80, &out);
    QByteArray b(reinterpret_cast<const char*>(out), qsizetype(size));
    WebPFree(out);
    return b;
  }();
  return bytes;
}

void Decode(benchmark::State& state, const char* extension, const QByteArray& bytes) {
  RegisterStandardReaders();
  for (auto _ : state) {
    QImage picture = PictureRegistry::Instance().LoadFromBytes(extension, bytes);
    benchmark::DoNotOptimize(picture.constBits());
  }
  state.counters["file_bytes"] = double(bytes.size());
}

void BM_DecodeHeic_12MP(benchmark::State& state) { Decode(state, "heic", Heic12MP()); }
void BM_DecodeWebp_12MP(benchmark::State& state) { Decode(state, "webp", Webp12MP()); }

void BM_DecodeHeicGrid_12MP(benchmark::State& state) { Decode(state, "heic", HeicGrid12MP()); }

// libheif alone: the primary picture into interleaved 8-bit red, green, blue.
void LibheifDecode(benchmark::State& state, const QByteArray& bytes) {
  for (auto _ : state) {
    heif_context* context = heif_context_alloc();
    Require(heif_context_read_from_memory_without_copy(context, bytes.constData(), size_t(bytes.size()), nullptr),
            "read");
    heif_image_handle* handle = nullptr;
    Require(heif_context_get_primary_image_handle(context, &handle), "handle");
    heif_image* image = nullptr;
    Require(heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr), "decode");
    int stride = 0;
    benchmark::DoNotOptimize(heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride));
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
  }
  state.counters["file_bytes"] = double(bytes.size());
}
void BM_DecodeHeic_12MP_Library(benchmark::State& state) { LibheifDecode(state, Heic12MP()); }
void BM_DecodeHeicGrid_12MP_Library(benchmark::State& state) { LibheifDecode(state, HeicGrid12MP()); }

// libwebp alone: blue, green, red into a buffer kept from one decode to the next.
void BM_DecodeWebp_12MP_Library(benchmark::State& state) {
  const QByteArray& bytes = Webp12MP();
  static std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 3);
  for (auto _ : state) {
    if (!WebPDecodeBGRInto(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), pixels.data(),
                           pixels.size(), kWidth * 3))
      std::abort();
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["file_bytes"] = double(bytes.size());
}

BENCHMARK(BM_DecodeHeic_12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeHeic_12MP_Library)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeHeicGrid_12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeHeicGrid_12MP_Library)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeWebp_12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeWebp_12MP_Library)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
