#pragma once
// The largest picture the program opens or makes, checked before anything is allocated, so
// neither a small file declaring a huge picture nor a stray setting can ask for gigabytes.
#include <cstdint>
#include <string>

namespace kadrio {

// The pixel budget: 256 megapixels, above the largest phone sensors, about 1 GB as 32-bit
// pixels. Every reader, the capture and the sheets refuse more. A side is also at most
// kMaxPictureSide (65,535) pixels.
inline constexpr int64_t kMaxPicturePixels = 256'000'000;
inline constexpr int64_t kMaxPictureSide = 65535;

// True when a picture of width x height (both >= 1) is within the side limit and the budget.
bool WithinPixelBudget(int64_t width, int64_t height);

// "W x H pixels (N megapixels)" with N rounded up to a tenth, so a size above the budget never
// reads as the budget itself.
std::string DescribePictureSize(int64_t width, int64_t height);

// "at most 65535 pixels a side and 256 megapixels"
std::string PixelBudgetText();

// Throws Error "<what> would make a picture of W x H pixels (N megapixels), more than the program
// can hold (at most ...)" when a side exceeds kMaxPictureSide or the pixels exceed the budget.
// Sides of 0 or less pass: callers decide what an empty picture means.
void CheckMadePictureSize(int64_t width, int64_t height, const std::string& what);

}  // namespace kadrio
