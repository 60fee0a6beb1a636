// JPEG 2000 through OpenJPEG from a memory stream. The codec follows the
// file's signature (JP2 box structure or a bare codestream), not its extension.
#include <openjpeg.h>

#include <algorithm>
#include <cstdio>

#include "formats/FormatSupport.h"

namespace kadrio::formats {

namespace {

// A codestream may split a picture into absurdly many tiles; decoding those
// would take very long for no picture a person could want.
constexpr uint64_t kMaxTiles = 1u << 16;
// Four covers colour plus transparency, or the four inks of CMYK; it also sizes the fixed arrays
// in ReadJpeg2000.
constexpr uint32_t kMaxComponentsUsed = 4;

// State shared by the stream callbacks and the error handler. It borrows the caller's bytes, so
// they must stay alive until decoding ends.
struct Source {
  const uint8_t* data;
  OPJ_UINT64 size;
  OPJ_UINT64 pos;
  std::string error;
};

OPJ_SIZE_T ReadProc(void* buffer, OPJ_SIZE_T length, void* user) {
  auto* s = static_cast<Source*>(user);
  // OpenJPEG takes -1 as the end of the stream; a shorter count than asked for is a normal result.
  if (s->pos >= s->size) return OPJ_SIZE_T(-1);
  const OPJ_UINT64 n = std::min<OPJ_UINT64>(length, s->size - s->pos);
  std::memcpy(buffer, s->data + s->pos, size_t(n));
  s->pos += n;
  return OPJ_SIZE_T(n);
}
OPJ_OFF_T SkipProc(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<Source*>(user);
  if (count < 0) {
    const OPJ_UINT64 back = std::min<OPJ_UINT64>(OPJ_UINT64(-count), s->pos);
    s->pos -= back;
    return -OPJ_OFF_T(back);
  }
  // The inner min keeps the unsigned subtraction from wrapping. With size 100 and pos 90, a skip
  // of 25 moves 10 and returns 10.
  const OPJ_UINT64 n = std::min<OPJ_UINT64>(OPJ_UINT64(count), s->size - std::min(s->pos, s->size));
  s->pos += n;
  return OPJ_OFF_T(n);
}
OPJ_BOOL SeekProc(OPJ_OFF_T offset, void* user) {
  auto* s = static_cast<Source*>(user);
  // An offset equal to the size is accepted; the next ReadProc then reports the end.
  if (offset < 0 || OPJ_UINT64(offset) > s->size) return OPJ_FALSE;
  s->pos = OPJ_UINT64(offset);
  return OPJ_TRUE;
}

void OnError(const char* message, void* user) {
  auto* s = static_cast<Source*>(user);
  // Only the first message is kept, so later errors cannot overwrite it. Trailing newlines and
  // spaces go because failWith puts the text inside parentheses.
  if (s->error.empty() && message) {
    s->error = message;
    while (!s->error.empty() && (s->error.back() == '\n' || s->error.back() == ' ')) s->error.pop_back();
  }
}
void OnQuiet(const char*, void*) {}

// Owns the three library handles, each of which may still be null, and releases them however
// ReadJpeg2000 is left.
struct Resources {
  opj_stream_t* stream = nullptr;
  opj_codec_t* codec = nullptr;
  opj_image_t* image = nullptr;
  ~Resources() {
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
  }
};

// One component sampled at the reference-grid pixel, scaled to 0..255.
struct Channel {
  const opj_image_comp_t* comp = nullptr;
  int shift = 0;      // right shift (positive) or left shift (negative) to reach 8 bits
  int offset = 0;     // added to signed samples
  int Sample(uint32_t gx, uint32_t gy) const {
    // Subsampled components are indexed by dividing by their step. A component's origin is rounded
    // up, so the first grid column can fall before it: with picture x0 = 5 and dx = 2 the origin
    // is 3 but 5 / 2 is 2, and the test yields column 0 instead of wrapping.
    uint32_t cx = gx / comp->dx, cy = gy / comp->dy;
    cx = cx > comp->x0 ? cx - comp->x0 : 0;
    cy = cy > comp->y0 ? cy - comp->y0 : 0;
    // Needs w and h above zero, which ReadJpeg2000 checks before any sampling.
    cx = std::min(cx, comp->w - 1);
    cy = std::min(cy, comp->h - 1);
    // For signed 8-bit data the offset is 128, so -128 becomes 0. For unsigned 12-bit data the
    // shift is 4, so 4095 becomes 255.
    int64_t v = int64_t(comp->data[size_t(cy) * comp->w + cx]) + offset;
    v = shift >= 0 ? v >> shift : v * (int64_t(1) << -shift);
    return int(std::clamp<int64_t>(v, 0, 255));
  }
};

}  // namespace

QImage ReadJpeg2000(const QByteArray& bytes) {
  static const uint8_t kJp2Signature[12] = {0, 0, 0, 0x0c, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};
  static const uint8_t kCodestream[4] = {0xff, 0x4f, 0xff, 0x51};
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  const size_t size = size_t(bytes.size());
  OPJ_CODEC_FORMAT codecFormat;
  // The length is tested first so that memcmp cannot read past a short input.
  if (size >= 12 && std::memcmp(data, kJp2Signature, 12) == 0) codecFormat = OPJ_CODEC_JP2;
  else if (size >= 4 && std::memcmp(data, kCodestream, 4) == 0) codecFormat = OPJ_CODEC_J2K;
  else Fail("not a JPEG 2000 file (unknown signature)");

  // Declared before the resources, so it is destroyed after the stream and codec that point to it.
  Source source{data, size, 0, {}};
  Resources r;
  r.stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  r.codec = opj_create_decompress(codecFormat);
  if (!r.stream || !r.codec) Fail("not enough memory for the JPEG 2000 decoder");
  // No free callback is given, because the source lives on the stack.
  opj_stream_set_user_data(r.stream, &source, nullptr);
  opj_stream_set_user_data_length(r.stream, size);
  opj_stream_set_read_function(r.stream, ReadProc);
  opj_stream_set_skip_function(r.stream, SkipProc);
  opj_stream_set_seek_function(r.stream, SeekProc);
  opj_set_error_handler(r.codec, OnError, &source);
  opj_set_warning_handler(r.codec, OnQuiet, nullptr);
  opj_set_info_handler(r.codec, OnQuiet, nullptr);

  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  auto failWith = [&](const char* what) {
    Fail(std::string("corrupt JPEG 2000 data (") + (source.error.empty() ? what : source.error.c_str()) + ")");
  };
  if (!opj_setup_decoder(r.codec, &parameters)) failWith("decoder set-up failed");
  if (!opj_read_header(r.stream, r.codec, &r.image) || !r.image) failWith("unreadable header");

  opj_image_t* image = r.image;
  if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0)
    Fail("the JPEG 2000 picture has no pixels");
  const uint32_t width = image->x1 - image->x0, height = image->y1 - image->y0;
  const uint32_t used = std::min(image->numcomps, kMaxComponentsUsed);
  // Runs before decoding allocates samples. Three components give 16: four bytes for each decoded
  // 32-bit sample and four for the output pixel.
  CheckPictureSize(width, height, int(4 * used + 4));
  if (opj_codestream_info_v2_t* info = opj_get_cstr_info(r.codec)) {
    // Widened before multiplying so the product cannot overflow. A 256 x 256 tile grid just
    // passes; 257 x 256 is refused.
    const uint64_t tiles = uint64_t(info->tw) * info->th;
    opj_destroy_cstr_info(&info);
    if (tiles > kMaxTiles) Fail("the JPEG 2000 picture has too many tiles (" + std::to_string(tiles) + ")");
  }
  if (image->numcomps > used) {
    OPJ_UINT32 wanted[kMaxComponentsUsed] = {0, 1, 2, 3};
    if (!opj_set_decoded_components(r.codec, used, wanted, OPJ_FALSE)) failWith("too many components");
  }
  if (!opj_decode(r.codec, r.stream, image)) failWith("decoding failed");
  opj_end_decompress(r.codec, r.stream);

  // Counted again because restricting the components can change numcomps during decoding.
  const uint32_t n = std::min(image->numcomps, used);
  Channel ch[kMaxComponentsUsed];
  for (uint32_t i = 0; i < n; ++i) {
    const opj_image_comp_t& c = image->comps[i];
    // Sample relies on these checks: a zero dx or dy would divide by zero, and the precision limit
    // keeps the shifts within range.
    if (!c.data || c.w == 0 || c.h == 0 || c.dx == 0 || c.dy == 0 || c.prec == 0 || c.prec > 31)
      Fail("corrupt JPEG 2000 data (component " + std::to_string(i) + " has no samples)");
    ch[i].comp = &c;
    ch[i].shift = int(c.prec) - 8;
    ch[i].offset = c.sgnd ? (1 << (c.prec - 1)) : 0;
  }
  // Which channel, if any, is transparency.
  int alpha = -1;
  for (uint32_t i = 0; i < n; ++i)
    if (image->comps[i].alpha) alpha = int(i);
  // Without a flagged channel, two components are read as grey plus alpha and four as colour plus
  // alpha, unless the file declares CMYK.
  if (alpha < 0 && (n == 2 || n == 4) && image->color_space != OPJ_CLRSPC_CMYK) alpha = int(n - 1);
  const uint32_t colours = alpha >= 0 ? n - 1 : n;
  const bool ycc = image->color_space == OPJ_CLRSPC_SYCC && colours >= 3;
  const bool cmyk = image->color_space == OPJ_CLRSPC_CMYK && n == 4;

  QImage out = NewOpaqueImage(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(int(y)));
    // Sample expects reference-grid coordinates, which start at the picture's origin rather than
    // at zero.
    const uint32_t gy = image->y0 + y;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t gx = image->x0 + x;
      int r, g, b;
      if (cmyk) {
        const int c = ch[0].Sample(gx, gy), m = ch[1].Sample(gx, gy), ye = ch[2].Sample(gx, gy),
                  k = ch[3].Sample(gx, gy);
        // Ink and black each scale the light left over: c = 51 and k = 51 give 204 * 204 / 255 =
        // 163.
        r = (255 - c) * (255 - k) / 255;
        g = (255 - m) * (255 - k) / 255;
        b = (255 - ye) * (255 - k) / 255;
      } else if (colours >= 3) {
        r = ch[0].Sample(gx, gy);
        g = ch[1].Sample(gx, gy);
        b = ch[2].Sample(gx, gy);
        if (ycc) {
          const int Y = r, cb = g - 128, cr = b - 128;
          // Fixed point with 16 fraction bits, so 91881 stands for about 1.402. Y = 100 and cr =
          // 50 give 100 + 70 = 170.
          r = std::clamp(Y + (91881 * cr + 32768) / 65536, 0, 255);
          g = std::clamp(Y - (22554 * cb + 46802 * cr + 32768) / 65536, 0, 255);
          b = std::clamp(Y + (116130 * cb + 32768) / 65536, 0, 255);
        }
      } else {
        r = g = b = ch[0].Sample(gx, gy);
      }
      // In CMYK the fourth channel is black ink, already used above, so the pixel counts as
      // opaque.
      const int a = alpha >= 0 && !cmyk ? ch[alpha].Sample(gx, gy) : 255;
      dst[x] = BlendOverWhite(uint32_t(r), uint32_t(g), uint32_t(b), uint32_t(a));
    }
  }
  return out;
}

}  // namespace kadrio::formats
