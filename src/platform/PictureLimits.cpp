/*
 * Turns the picture size limits into a yes-or-no test, message texts and a throwing check.
 */
#include "platform/PictureLimits.h"

#include "platform/errors.h"

namespace kadrio {

bool WithinPixelBudget(int64_t width, int64_t height) {
  // The side test comes first, so the product cannot overflow.
  return width <= kMaxPictureSide && height <= kMaxPictureSide && width * height <= kMaxPicturePixels;
}

std::string DescribePictureSize(int64_t width, int64_t height) {
  std::string text = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  // Sizes outside the side limit get no megapixel figure, which also keeps the product below from
  // overflowing.
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return text;
  // Adding 99,999 before the division rounds up: 65535 x 3907 is 256,045,245 pixels, which gives
  // 2561 tenths and reads "256.1", where plain division would give "256".
  const int64_t tenths = (width * height + 99'999) / 100'000;
  std::string mp = std::to_string(tenths / 10);
  if (tenths % 10) mp += "." + std::to_string(tenths % 10);
  return text + " (" + mp + " megapixels)";
}

std::string PixelBudgetText() {
  return "at most " + std::to_string(kMaxPictureSide) + " pixels a side and " +
         std::to_string(kMaxPicturePixels / 1'000'000) + " megapixels";
}

void CheckMadePictureSize(int64_t width, int64_t height, const std::string& what) {
  if (width <= 0 || height <= 0) return;
  if (!WithinPixelBudget(width, height))
    throw Error(what + " would make a picture of " + DescribePictureSize(width, height) +
                ", more than the program can hold (" + PixelBudgetText() + ")");
}

}  // namespace kadrio
