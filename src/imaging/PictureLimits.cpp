/*
 * Checks a planned picture against the side and byte limits.
 */
#include "imaging/PictureLimits.h"

#include "platform/PictureRegistry.h"
#include "platform/errors.h"

namespace kadrio {

void CheckMadePictureSize(int64_t width, int64_t height, const std::string& what) {
  if (width <= 0 || height <= 0) return;
  // The product is formed after both sides have passed, and the byte limit is divided by 3 because
  // each pixel takes three bytes.
  if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPictureBytes / 3)
    throw Error(what + " would make a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, more than the program can hold (at most " + std::to_string(kMaxPictureSide) +
                " pixels a side and " + std::to_string(kMaxPictureBytes >> 20) + " MB of pixels)");
}

}  // namespace kadrio
