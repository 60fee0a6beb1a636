/*
 * Builds small HEIF, AVIF and WebP files in memory from QImages, so that a reader can be tried on
 * exact combinations of bit depth, alpha, orientation, colour box and animation. A caller fills a
 * HeifOptions and passes it to EncodeHeif, which copies the pixels into a libheif plane, encodes
 * them and gathers the file through the HeifAppend callback. LibheifDecode goes the other way and
 * gives a reference picture to compare with. The WebP side encodes first, and WebpWithExif then
 * wraps an already encoded file; both formats share the EXIF block from ExifWithOrientation.
 * Nothing is kept between calls, and failed steps that are checked are thrown as
 * std::runtime_error.
 */
#pragma once
// HEIF, AVIF and WebP files made at test time with the libraries' own encoders (libheif with
// x265 and libaom, libwebp with its muxer), from pictures the tests draw.
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <libheif/heif.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace kadrio::test {

enum class HeifCodec { Hevc, Av1 };

// Some fields override others: `lossless` makes `quality` unused, and `grey` takes the
// single-plane path, where no alpha samples are written.
struct HeifOptions {
  HeifCodec codec = HeifCodec::Hevc;
  int quality = 90;           // lossy quality, 0..100
  bool lossless = false;
  int orientation = 1;        // written as irot/imir
  // Independent of `orientation`, so a file can carry an EXIF value that disagrees with its
  // irot/imir.
  int exifOrientation = 0;    // also written into an EXIF block when not 0
  bool alpha = false;         // keep the picture's alpha channel
  bool grey = false;          // a monochrome picture from the green channel
  int bits = 8;               // 8, 10 or 12: samples are the 8-bit values scaled up
  // OR'ed in unmasked, so it must fit the extra bits: 0..3 for 10-bit samples, 0..15 for 12-bit
  // ones. Ignored at 8 bits.
  int lowBits = -1;           // the bits of a deep sample below the 8-bit value; -1: its top bits again
  const char* speed = nullptr;  // encoder preset: x265 "preset" or aom "speed"
  int matrix = -1;            // the nclx colour matrix written, -1: the library's default
  bool limitedRange = false;  // with `matrix`: samples in the video range 16..235
  bool noNclx = false;        // no nclx colour box at all
};

inline void HeifCheck(heif_error e, const char* what) {
  if (e.code != heif_error_Ok) throw std::runtime_error(std::string(what) + ": " + e.message);
}

// The write callback for heif_writer: `target` is the user pointer given to heif_context_write,
// here the QByteArray that receives the file. It appends, so the output is right however many
// pieces it comes in.
inline heif_error HeifAppend(heif_context*, const void* data, size_t size, void* target) {
  auto* bytes = static_cast<QByteArray*>(target);
  bytes->append(static_cast<const char*>(data), qsizetype(size));
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// An EXIF block (with the "Exif\0\0" start) holding only an orientation.
inline QByteArray ExifWithOrientation(int orientation, bool withPrefix = true) {
  // The explicit length 6 keeps the two zero bytes; without it the array would end at the first of
  // them, after 4 bytes.
  QByteArray exif = withPrefix ? QByteArray("Exif\0\0", 6) : QByteArray();
  const uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                          uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0};
  exif.append(reinterpret_cast<const char*>(tiff), sizeof tiff);
  return exif;
}

// The picture's pixels as samples of `bits`, written with libheif's encoder.
inline QByteArray EncodeHeif(const QImage& source, const HeifOptions& o) {
  const QImage picture = source.convertToFormat(QImage::Format_ARGB32);
  const int w = picture.width(), h = picture.height();
  heif_image* image = nullptr;
  const int shift = o.bits - 8;
  // Repeating the top bits below the value makes full white reach the top of the deeper range. At
  // 10 bits, 255 becomes 1020 | 3 = 1023 and 200 becomes 800 | 3 = 803; a plain shift would stop
  // at 1020.
  auto scaled = [&](int v) {
    return o.bits == 8 ? v : (v << shift) | (o.lowBits >= 0 ? o.lowBits : v >> (8 - shift));
  };
  if (o.grey) {
    HeifCheck(heif_image_create(w, h, heif_colorspace_monochrome, heif_chroma_monochrome, &image), "create");
    HeifCheck(heif_image_add_plane(image, heif_channel_Y, w, h, o.bits), "plane");
    int stride = 0;
    uint8_t* p = heif_image_get_plane(image, heif_channel_Y, &stride);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int v = scaled(qGreen(picture.pixel(x, y)));
        // `stride` counts bytes, so the row offset is added before the cast to 16-bit samples;
        // only `x` then steps in samples.
        if (o.bits > 8) reinterpret_cast<uint16_t*>(p + y * stride)[x] = uint16_t(v);
        else p[y * stride + x] = uint8_t(v);
      }
  } else {
    // Deep samples are stored as the machine's own uint16_t, which matches these _LE layouts on a
    // little-endian host.
    const heif_chroma chroma = o.bits > 8 ? (o.alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                          : (o.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    const int channels = o.alpha ? 4 : 3;
    HeifCheck(heif_image_create(w, h, heif_colorspace_RGB, chroma, &image), "create");
    HeifCheck(heif_image_add_plane(image, heif_channel_interleaved, w, h, o.bits), "plane");
    int stride = 0;
    uint8_t* p = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const QRgb c = picture.pixel(x, y);
        const int values[4] = {qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
        for (int k = 0; k < channels; ++k) {
          if (o.bits > 8) reinterpret_cast<uint16_t*>(p + y * stride)[x * channels + k] = uint16_t(scaled(values[k]));
          else p[y * stride + x * channels + k] = uint8_t(values[k]);
        }
      }
  }
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  HeifCheck(heif_context_get_encoder_for_format(
                context, o.codec == HeifCodec::Hevc ? heif_compression_HEVC : heif_compression_AV1, &encoder),
            "encoder");
  if (o.lossless) HeifCheck(heif_encoder_set_lossless(encoder, 1), "lossless");
  else HeifCheck(heif_encoder_set_lossy_quality(encoder, o.quality), "quality");
  if (o.speed) heif_encoder_set_parameter(encoder, o.codec == HeifCodec::Hevc ? "preset" : "speed", o.speed);
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->image_orientation = heif_orientation(o.orientation);
  options->save_alpha_channel = o.alpha;
  heif_color_profile_nclx* nclx = nullptr;
  // The range flag is only set here, so `limitedRange` has no effect while `matrix` is -1. The
  // options hold just a pointer to the profile, which therefore has to live until the encode is
  // done.
  if (o.matrix >= 0) {
    nclx = heif_nclx_color_profile_alloc();
    HeifCheck(heif_nclx_color_profile_set_matrix_coefficients(nclx, uint16_t(o.matrix)), "matrix");
    nclx->full_range_flag = o.limitedRange ? 0 : 1;
    options->output_nclx_profile = nclx;
  }
  if (o.noNclx) options->macOS_compatibility_workaround_no_nclx_profile = 1;
  heif_image_handle* handle = nullptr;
  HeifCheck(heif_context_encode_image(context, image, encoder, options, &handle), "encode");
  // The metadata is attached to the encoded item, so this has to come after the encode that yields
  // `handle` and before the context is written out.
  if (o.exifOrientation) {
    const QByteArray exif = ExifWithOrientation(o.exifOrientation);
    HeifCheck(heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size())), "exif");
  }
  QByteArray bytes;
  heif_writer writer{1, HeifAppend};
  HeifCheck(heif_context_write(context, &writer, &bytes), "write");
  heif_image_handle_release(handle);
  heif_encoding_options_free(options);
  if (nclx) heif_nclx_color_profile_free(nclx);
  heif_encoder_release(encoder);
  heif_image_release(image);
  heif_context_free(context);
  return bytes;
}

// The library's own decode into 8-bit red, green, blue.
inline QImage LibheifDecode(const QByteArray& bytes) {
  heif_context* context = heif_context_alloc();
  // The context reads straight from `bytes`, which must stay unchanged until the context is freed
  // below.
  HeifCheck(heif_context_read_from_memory_without_copy(context, bytes.constData(), size_t(bytes.size()), nullptr),
            "read");
  heif_image_handle* handle = nullptr;
  HeifCheck(heif_context_get_primary_image_handle(context, &handle), "handle");
  heif_image* image = nullptr;
  // With null options libheif applies the file's turns and mirrorings, so the size is taken from
  // the decoded image: a quarter turn swaps width and height.
  HeifCheck(heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr), "decode");
  int stride = 0;
  const uint8_t* p = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(image, heif_channel_interleaved);
  const int h = heif_image_get_height(image, heif_channel_interleaved);
  QImage out(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = p + y * stride + 3 * x;
      out.setPixel(x, y, qRgb(s[0], s[1], s[2]));
    }
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(context);
  return out;
}

// The picture as a WebP file: lossy at `quality`, or lossless when quality < 0; with its alpha
// channel when `alpha`.
inline QByteArray EncodeWebp(const QImage& source, int quality, bool alpha = false) {
  const QImage picture = source.convertToFormat(QImage::Format_ARGB32);
  uint8_t* out = nullptr;
  size_t size = 0;
  // ARGB32 pixels lie in memory as B, G, R, A on a little-endian host, the order the BGRA calls
  // expect.
  const auto* bgra = picture.constBits();
  const int stride = int(picture.bytesPerLine());
  if (alpha) {
    size = quality < 0 ? WebPEncodeLosslessBGRA(bgra, picture.width(), picture.height(), stride, &out)
                       : WebPEncodeBGRA(bgra, picture.width(), picture.height(), stride, float(quality), &out);
  } else {
    const QImage bgr = source.convertToFormat(QImage::Format_BGR888);
    // The row length is passed along because QImage pads rows to 4 bytes: 5 pixels of 3 bytes take
    // 16 bytes, not 15.
    size = quality < 0 ? WebPEncodeLosslessBGR(bgr.constBits(), bgr.width(), bgr.height(), int(bgr.bytesPerLine()), &out)
                       : WebPEncodeBGR(bgr.constBits(), bgr.width(), bgr.height(), int(bgr.bytesPerLine()),
                                       float(quality), &out);
  }
  if (size == 0) throw std::runtime_error("WebP encode failed");
  // Copies the data, since `out` belongs to libwebp and is released on the next line.
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  WebPFree(out);
  return bytes;
}

// The WebP file with an EXIF chunk holding the orientation (with or without "Exif\0\0").
inline QByteArray WebpWithExif(const QByteArray& webp, int orientation, bool withPrefix = false) {
  const WebPData input{reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size())};
  // The 1 asks the mux to copy the input, as it does for the chunk below. An EXIF chunk already in
  // the file is replaced.
  WebPMux* mux = WebPMuxCreate(&input, 1);
  if (!mux) throw std::runtime_error("mux");
  const QByteArray exif = ExifWithOrientation(orientation, withPrefix);
  const WebPData chunk{reinterpret_cast<const uint8_t*>(exif.constData()), size_t(exif.size())};
  WebPMuxSetChunk(mux, "EXIF", &chunk, 1);
  WebPData assembled;
  WebPDataInit(&assembled);
  if (WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK) throw std::runtime_error("mux assemble");
  QByteArray bytes(reinterpret_cast<const char*>(assembled.bytes), qsizetype(assembled.size));
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return bytes;
}

// An animation of the given frames, 100 ms each, lossless.
inline QByteArray AnimatedWebp(const std::vector<QImage>& frames) {
  // `frames` must not be empty, and each frame must have the first one's size, because these
  // dimensions are also used to read every later frame's pixels.
  const int w = frames.front().width(), h = frames.front().height();
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(w, h, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const QImage& frame : frames) {
    const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Has to be set before the import, which then fills the ARGB buffer that lossless coding works
    // on instead of converting to YUV.
    picture.use_argb = 1;
    picture.width = w;
    picture.height = h;
    WebPPictureImportBGRA(&picture, argb.constBits(), int(argb.bytesPerLine()));
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  // A timestamp marks a frame's start, so the closing call with no picture gives the last frame
  // its duration: three frames start at 0, 100 and 200, and this one ends the third at 300.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  QByteArray bytes(reinterpret_cast<const char*>(data.bytes), qsizetype(data.size));
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return bytes;
}

}  // namespace kadrio::test
