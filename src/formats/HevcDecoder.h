#pragma once
// One HEVC coded picture (a HEIF image item) decoded with libde265.
#include <functional>
#include <optional>
#include <utility>

#include "formats/HeifHevcLayout.h"

namespace kadrio::formats {

// A decoded picture's planes, valid while the callback that receives them runs.
struct YCbCrPlanes {
  const uint8_t* plane[3] = {};
  int stride[3] = {};
  int width = 0, height = 0;  // of the luma plane
  int shiftX = 1, shiftY = 1;  // chroma subsampling: 4:2:0 is 1, 1
};

// The size of the picture the tile's parameter sets declare, without the padding to whole
// coding blocks; nothing when they cannot be read or disagree.
std::optional<std::pair<int, int>> CodedSize(const HevcTile& tile);

// A libde265 decoder, kept from one tile to the next (one per thread).
class HevcDecoder {
 public:
  // `threads` worker threads of the decoder's own decode a picture's wavefront rows and its
  // filters in parallel; 0 decodes on the calling thread.
  explicit HevcDecoder(int threads);
  ~HevcDecoder();
  HevcDecoder(const HevcDecoder&) = delete;
  HevcDecoder& operator=(const HevcDecoder&) = delete;

  // Decodes the tile and hands the picture to `use`. False, without calling `use`, when the
  // data cannot be decoded, the picture it declares is not `width` x `height` (see CodedSize),
  // or is not an 8-bit colour picture.
  bool Decode(const HevcTile& tile, int width, int height, const std::function<void(const YCbCrPlanes&)>& use);

 private:
  int threads_;
  void* context_ = nullptr;  // libde265's de265_decoder_context
};

}  // namespace kadrio::formats
