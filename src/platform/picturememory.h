#pragma once
// Pixel memory for large pictures.
//
// A fresh 72 MB buffer costs one page fault per 4 KB page on first touch, and on a virtual
// machine that can take longer than the pixel work itself. Large buffers are therefore
// allocated aligned to 2 MB and advised for transparent huge pages where the system offers
// them (Linux), which cuts the faults by a factor of 512. Small pictures use Qt's own memory.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kadrio {

struct FreeDeleter {
  void operator()(void* p) const;
};
using PixelBuffer = std::unique_ptr<uint8_t[], FreeDeleter>;

// `bytes` of uninitialised memory; throws kadrio::Error when there is not enough.
PixelBuffer AllocatePixels(size_t bytes);

// A new Format_BGR888 picture of w x h (both >= 1) whose bytes are not yet set; it behaves
// like any other QImage (shared on copy, copied on the first write while shared).
// Throws kadrio::Error when there is not enough memory.
QImage NewWorkingImage(int32_t w, int32_t h);

// The same for any format whose rows are padded to four bytes (RGB32, ARGB32, BGR888, ...).
QImage NewImage(int32_t w, int32_t h, QImage::Format format);

}  // namespace kadrio
