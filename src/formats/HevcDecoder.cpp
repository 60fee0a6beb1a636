#include "formats/HevcDecoder.h"

#include <libde265/de265.h>

#include <memory>
#include <optional>
#include <vector>

namespace kadrio::formats {

namespace {

// The NAL units of an hvcC record (parameter sets) followed by those of the item's data.
std::vector<std::pair<const uint8_t*, size_t>> NalUnits(const HevcTile& tile) {
  std::vector<std::pair<const uint8_t*, size_t>> units;
  const std::vector<uint8_t>& c = tile.config;
  if (c.size() < 23) return {};
  const int lengthSize = (c[21] & 3) + 1;
  size_t at = 23;
  for (int array = 0, arrays = c[22]; array < arrays; ++array) {
    if (c.size() - at < 3) return {};
    const int count = c[at + 1] << 8 | c[at + 2];
    at += 3;
    for (int i = 0; i < count; ++i) {
      if (c.size() - at < 2) return {};
      const size_t length = size_t(c[at] << 8 | c[at + 1]);
      at += 2;
      if (c.size() - at < length) return {};
      units.push_back({c.data() + at, length});
      at += length;
    }
  }
  const uint8_t* d = tile.data;
  at = 0;
  while (tile.size - at >= size_t(lengthSize)) {
    size_t length = 0;
    for (int i = 0; i < lengthSize; ++i) length = length << 8 | d[at + size_t(i)];
    at += size_t(lengthSize);
    if (length == 0 || tile.size - at < length) return {};
    units.push_back({d + at, length});
    at += length;
  }
  return units;
}

// Reads the bits of a NAL unit's payload, emulation prevention bytes removed.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) {
    for (size_t i = 2; i < size; ++i) {  // after the two-byte NAL header
      if (i >= 4 && data[i] == 3 && data[i - 1] == 0 && data[i - 2] == 0) continue;
      bytes_.push_back(data[i]);
      if (bytes_.size() > 256) break;  // the sizes lie well within the first bytes
    }
  }
  std::optional<uint32_t> Bits(int n) {
    uint32_t value = 0;
    for (int i = 0; i < n; ++i, ++bit_) {
      if (bit_ / 8 >= bytes_.size()) return std::nullopt;
      value = value << 1 | ((bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1);
    }
    return value;
  }
  std::optional<uint32_t> Golomb() {
    int zeros = 0;
    for (;;) {
      const auto b = Bits(1);
      if (!b) return std::nullopt;
      if (*b) break;
      if (++zeros > 31) return std::nullopt;
    }
    const auto rest = Bits(zeros);
    if (!rest) return std::nullopt;
    return uint32_t((uint64_t(1) << zeros) - 1 + *rest);
  }
  bool Skip(int n) { return Bits(n).has_value() || n == 0; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bit_ = 0;
};

// The picture size a sequence parameter set declares, after its conformance window (the
// coded picture's padding to whole blocks) is cut off. Nothing for a window that cuts from the
// left or the top, which this decoder does not honour.
std::optional<std::pair<uint32_t, uint32_t>> SpsSize(const uint8_t* data, size_t size) {
  BitReader r(data, size);
  if (!r.Skip(4)) return std::nullopt;
  const auto subLayers = r.Bits(3);
  if (!subLayers || !r.Skip(1) || !r.Skip(96)) return std::nullopt;
  std::vector<std::pair<bool, bool>> present;
  for (uint32_t i = 0; i < *subLayers; ++i) {
    const auto profile = r.Bits(1), level = r.Bits(1);
    if (!profile || !level) return std::nullopt;
    present.push_back({*profile != 0, *level != 0});
  }
  if (*subLayers > 0 && !r.Skip(2 * int(8 - *subLayers))) return std::nullopt;
  for (const auto& [profile, level] : present)
    if ((profile && !r.Skip(88)) || (level && !r.Skip(8))) return std::nullopt;
  if (!r.Golomb()) return std::nullopt;
  const auto chroma = r.Golomb();
  if (!chroma || (*chroma == 3 && !r.Skip(1))) return std::nullopt;
  const auto width = r.Golomb(), height = r.Golomb(), window = r.Bits(1);
  if (!width || !height || !window) return std::nullopt;
  uint64_t w = *width, h = *height;
  if (*window) {
    const auto left = r.Golomb(), right = r.Golomb(), top = r.Golomb(), bottom = r.Golomb();
    if (!left || !right || !top || !bottom || *left || *top) return std::nullopt;
    const uint64_t unitX = *chroma == 1 || *chroma == 2 ? 2 : 1, unitY = *chroma == 1 ? 2 : 1;
    if (unitX * *right >= w || unitY * *bottom >= h) return std::nullopt;
    w -= unitX * *right;
    h -= unitY * *bottom;
  }
  if (w > 65535 || h > 65535) return std::nullopt;
  return std::make_pair(uint32_t(w), uint32_t(h));
}

// The one size every parameter set of the tile declares.
std::optional<std::pair<int, int>> DeclaredSize(const std::vector<std::pair<const uint8_t*, size_t>>& units) {
  std::optional<std::pair<int, int>> found;
  for (const auto& [data, size] : units) {
    if (size < 2 || ((data[0] >> 1) & 0x3f) != 33) continue;
    const auto declared = SpsSize(data, size);
    if (!declared) return std::nullopt;
    const std::pair<int, int> sides(int(declared->first), int(declared->second));
    if (found && *found != sides) return std::nullopt;
    found = sides;
  }
  return found;
}

// Hands the decoded picture to `use` when it is an 8-bit colour picture of at least the size.
bool Usable(const de265_image* image, int width, int height, const std::function<void(const YCbCrPlanes&)>& use) {
  YCbCrPlanes planes;
  const de265_chroma chroma = de265_get_chroma_format(image);
  if (chroma == de265_chroma_mono) return false;
  planes.shiftX = chroma == de265_chroma_444 ? 0 : 1;
  planes.shiftY = chroma == de265_chroma_420 ? 1 : 0;
  planes.width = de265_get_image_width(image, 0);
  planes.height = de265_get_image_height(image, 0);
  if (planes.width < width || planes.height < height) return false;
  for (int c = 0; c < 3; ++c) {
    if (de265_get_bits_per_pixel(image, c) != 8) return false;
    planes.plane[c] = de265_get_image_plane(image, c, &planes.stride[c]);
    if (!planes.plane[c]) return false;
    const int w = de265_get_image_width(image, c), h = de265_get_image_height(image, c);
    if (w < (width + planes.shiftX) >> planes.shiftX || h < (height + planes.shiftY) >> planes.shiftY) return false;
  }
  use(planes);
  return true;
}

}  // namespace

std::optional<std::pair<int, int>> CodedSize(const HevcTile& tile) { return DeclaredSize(NalUnits(tile)); }

HevcDecoder::HevcDecoder(int threads) : threads_(threads) {}

HevcDecoder::~HevcDecoder() {
  if (context_) de265_free_decoder(context_);
}

bool HevcDecoder::Decode(const HevcTile& tile, int width, int height, const std::function<void(const YCbCrPlanes&)>& use) {
  // The decoder allocates what the parameter sets declare: that must be the size checked.
  const auto units = NalUnits(tile);
  if (units.empty() || DeclaredSize(units) != std::make_pair(width, height)) return false;
  if (context_) {
    de265_reset(context_);  // the next tile starts afresh, in the buffers the last one used
  } else {
    context_ = de265_new_decoder();
    if (!context_) return false;
    if (threads_ > 0 && !de265_isOK(de265_start_worker_threads(context_, threads_))) return false;
  }
  de265_decoder_context* decoder = context_;
  for (const auto& [data, size] : units)
    if (!de265_isOK(de265_push_NAL(decoder, data, int(size), 0, nullptr))) return false;
  if (!de265_isOK(de265_flush_data(decoder))) return false;
  int more = 1;
  while (more) {
    more = 0;
    if (!de265_isOK(de265_decode(decoder, &more))) return false;
    const de265_image* image = de265_get_next_picture(decoder);
    if (!image) continue;
    const bool usable = Usable(image, width, height, use);
    de265_release_next_picture(decoder);
    return usable;
  }
  return false;
}

}  // namespace kadrio::formats
