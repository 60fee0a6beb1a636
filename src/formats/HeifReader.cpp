// HEIF pictures (HEIC from phones, AVIF). A plain 8-bit HEVC picture or grid of tiles, the
// common phone photo, is decoded by HeicDecode on several threads; everything else goes
// through libheif, which decodes HEVC with libde265 and
// AV1 with dav1d or libaom, puts a grid of tiles together and applies the file's own rotation,
// mirroring and cropping (irot, imir, clap). The EXIF block such a file may carry repeats that
// rotation for other programs and is never applied on top of it.
//
// The library hands over the primary picture as planes of red, green, blue (and alpha) at the
// coded bit depth; they are laid into the working 24-bit picture here, 10 and 12-bit samples
// rounded to the nearest 8-bit value and any transparency composed over white.
#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "formats/FormatSupport.h"
#include "formats/HeicDecode.h"
#include "formats/HeifBoxes.h"
#include "platform/PictureLimits.h"
#include "platform/processors.h"

namespace kadrio::formats {

namespace {

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// Item types of pictures the library decodes, and of the metadata a file may carry beside them.
bool Decodable(uint32_t type) {
  for (const char* known : {"hvc1", "av01", "grid", "iovl", "iden"})
    if (FourCCText(type) == known) return true;
  return false;
}
bool Metadata(uint32_t type) {
  for (const char* known : {"Exif", "mime", "uri "})
    if (FourCCText(type) == known) return true;
  return false;
}

// The library's failure in words that read after "Cannot read 'name': ". `undecodable` is the
// type of a picture item in the file that no decoder reads, or 0.
[[noreturn]] void FailWith(const heif_error& e, const std::string& format, uint32_t undecodable = 0) {
  std::string message = e.message ? e.message : "";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  // The library's own words are for whoever digs deeper: they go on a line of their own.
  const std::string detail = message.empty() ? std::string() : ".\nDetail: " + message;
  if (undecodable && (e.subcode == heif_suberror_Missing_grid_images || e.code == heif_error_Unsupported_feature))
    Fail("the " + format + " picture is coded as '" + FourCCText(undecodable) +
         "', which this program cannot decode (it reads HEVC and AV1)");
  switch (e.subcode) {
    case heif_suberror_End_of_data:
      Fail("the " + format + " file is cut short" + detail);
    case heif_suberror_Missing_grid_images:
      Fail("the " + format + " picture is a grid of tiles with some of its tiles missing" + detail);
    case heif_suberror_Unsupported_codec:
    case heif_suberror_Unsupported_image_type:
      Fail("the " + format + " picture is coded in a way this program cannot decode" + detail);
    case heif_suberror_Security_limit_exceeded:
      Fail("the " + format + " picture is too large" + detail);
    default:
      break;
  }
  switch (e.code) {
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature:
      Fail("the " + format + " file holds a picture this program cannot decode" + detail);
    case heif_error_Decoder_plugin_error:
      Fail("damaged " + format + " picture data" + detail);
    case heif_error_Memory_allocation_error:
      Fail("not enough memory for the " + format + " picture");
    case heif_error_Invalid_input:
      Fail("the " + format + " file is damaged or cut short" + detail);
    default:
      Fail("not a readable " + format + " file" + detail);
  }
}

void Check(const heif_error& e, const std::string& format, uint32_t undecodable = 0) {
  if (e.code != heif_error_Ok) FailWith(e, format, undecodable);
}

// Sample values of `bits` (8..16) to 8 bits, rounded to the nearest: v * 255 / (2^bits - 1).
// Values above the range (damaged data) count as the largest.
std::vector<uint8_t> ToEightBits(int bits) {
  const uint32_t max = (1u << bits) - 1;
  std::vector<uint8_t> table(size_t(max) + 1);
  for (uint32_t v = 0; v <= max; ++v) table[v] = uint8_t((v * 255 + max / 2) / max);
  return table;
}

struct Plane {
  const uint8_t* data = nullptr;
  int stride = 0;
  int bits = 8;
  std::vector<uint8_t> table;  // for bits > 8

  bool Read(const heif_image* image, heif_channel channel, int width, int height) {
    if (!heif_image_has_channel(image, channel)) return false;
    if (heif_image_get_width(image, channel) < width || heif_image_get_height(image, channel) < height) return false;
    bits = heif_image_get_bits_per_pixel_range(image, channel);
    if (bits < 1 || bits > 16) return false;
    data = heif_image_get_plane_readonly(image, channel, &stride);
    if (!data) return false;
    // Samples above 8 bits are held in two bytes; fewer than 8 bits in one byte.
    if (bits != 8) table = ToEightBits(bits);
    return true;
  }
  // Row y as 8-bit samples, through `buffer` when the plane is not 8-bit.
  const uint8_t* Row(int y, int width, uint8_t* buffer) const {
    const uint8_t* row = data + size_t(y) * size_t(stride);
    if (bits == 8) return row;
    const uint32_t max = uint32_t(table.size() - 1);
    if (bits > 8) {
      const auto* wide = reinterpret_cast<const uint16_t*>(row);
      for (int x = 0; x < width; ++x) buffer[x] = table[std::min<uint32_t>(wide[x], max)];
    } else {
      for (int x = 0; x < width; ++x) buffer[x] = table[std::min<uint32_t>(row[x], max)];
    }
    return buffer;
  }
};

}  // namespace

QImage ReadHeifFamily(const QByteArray& bytes, const std::string& format) {
  // A grid or overlay canvas is held to the budget before the library allocates it.
  const HeifItems items = ReadHeifItems(bytes);
  for (const HeifCanvas& canvas : items.canvases) CheckPictureSize(canvas.width, canvas.height);
  // A picture coded with anything but HEVC or AV1 (JPEG, VVC, uncompressed, ...) is named as such:
  // the primary picture at once, a tile of it when the library finds it unusable.
  if (items.primaryType != 0 && !Decodable(items.primaryType))
    Fail("the " + format + " picture is coded as '" + FourCCText(items.primaryType) +
         "', which this program cannot decode (it reads HEVC and AV1)");
  // A plain HEVC picture or grid is decoded on the processors the process may use; anything
  // else, and data that decoder refuses, goes to the library.
  if (format == "HEIF")
    if (std::optional<QImage> picture = DecodeHeic(bytes)) return std::move(*picture);
  uint32_t undecodable = 0;
  for (const uint32_t type : items.types)
    if (!Decodable(type) && !Metadata(type)) undecodable = type;

  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) Fail("not enough memory for the " + format + " decoder");
  // The picture budget decides the size; the library's own limit is set no lower than its sides.
  heif_context_set_maximum_image_size_limit(context.get(), int(kMaxPictureSide) + 1);
  // A grid's tiles are decoded on threads of the library's own: no more than the processors allowed.
  heif_context_set_max_decoding_threads(context.get(), LibraryThreads(8));
  Check(heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr),
        format);
  heif_image_handle* rawHandle = nullptr;
  Check(heif_context_get_primary_image_handle(context.get(), &rawHandle), format, undecodable);
  std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
  // The size shown, after the file's rotation and cropping, checked before anything is decoded.
  CheckPictureSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
  const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;

  std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  if (!options) Fail("not enough memory for the " + format + " decoder");
  options->ignore_transformations = 0;  // irot, imir and clap as the file says
  options->convert_hdr_to_8bit = 0;     // rounded here rather than cut
  heif_image* rawImage = nullptr;
  Check(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_444, options.get()), format,
        undecodable);
  std::unique_ptr<heif_image, ImageFree> image(rawImage);
  handle.reset();

  const int width = heif_image_get_width(image.get(), heif_channel_R);
  const int height = heif_image_get_height(image.get(), heif_channel_R);
  CheckPictureSize(width, height);
  Plane red, green, blue, alpha;
  if (!red.Read(image.get(), heif_channel_R, width, height) || !green.Read(image.get(), heif_channel_G, width, height) ||
      !blue.Read(image.get(), heif_channel_B, width, height))
    Fail("the " + format + " decoder gave a picture without its colour planes");
  const bool hasAlpha = alpha.Read(image.get(), heif_channel_Alpha, width, height);

  QImage picture = NewPicture(width, height, QImage::Format_BGR888);
  std::vector<uint8_t> buffers(size_t(width) * 4);
  uint8_t* rBuffer = buffers.data();
  uint8_t* gBuffer = rBuffer + width;
  uint8_t* bBuffer = gBuffer + width;
  uint8_t* aBuffer = bBuffer + width;
  for (int y = 0; y < height; ++y) {
    const uint8_t* r = red.Row(y, width, rBuffer);
    const uint8_t* g = green.Row(y, width, gBuffer);
    const uint8_t* b = blue.Row(y, width, bBuffer);
    uint8_t* out = picture.scanLine(y);
    if (!hasAlpha) {
      for (int x = 0; x < width; ++x, out += 3) {
        out[0] = b[x];
        out[1] = g[x];
        out[2] = r[x];
      }
      continue;
    }
    const uint8_t* a = alpha.Row(y, width, aBuffer);
    for (int x = 0; x < width; ++x, out += 3) {
      const uint32_t opacity = a[x];
      if (premultiplied) {
        // Colour already multiplied by its opacity: white shows through the rest.
        const uint32_t white = 255 - opacity;
        out[0] = uint8_t(std::min<uint32_t>(255, b[x] + white));
        out[1] = uint8_t(std::min<uint32_t>(255, g[x] + white));
        out[2] = uint8_t(std::min<uint32_t>(255, r[x] + white));
      } else {
        const QRgb p = BlendOverWhite(r[x], g[x], b[x], opacity);
        out[0] = uint8_t(qBlue(p));
        out[1] = uint8_t(qGreen(p));
        out[2] = uint8_t(qRed(p));
      }
    }
  }
  return picture;
}

QImage ReadHeif(const QByteArray& bytes) { return ReadHeifFamily(bytes, "HEIF"); }
QImage ReadAvif(const QByteArray& bytes) { return ReadHeifFamily(bytes, "AVIF"); }

}  // namespace kadrio::formats
