#pragma once
// The largest picture the program makes: the same bounds as a loaded picture, checked before
// anything is allocated, so a stray setting cannot ask for gigabytes.
#include <cstdint>
#include <string>

namespace kadrio {

// Throws Error "<what> would make a picture of W x H pixels, more than the program can hold ..."
// when either side exceeds kMaxPictureSide or the 24-bit pixels exceed kMaxPictureBytes.
// Sides of 0 or less pass: callers decide what an empty picture means.
void CheckMadePictureSize(int64_t width, int64_t height, const std::string& what);

}  // namespace kadrio
