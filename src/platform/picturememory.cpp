/*
 * Provides unset pixel memory and pictures built on it. NewImage works out the row and total size,
 * leaves pictures under 4 MB to Qt, and takes larger ones from AllocatePixels. Ownership then
 * moves from the PixelBuffer to the QImage, which frees the memory when its last copy goes.
 */
#include "platform/picturememory.h"

#include <cstdlib>
#include <string>

#include "platform/errors.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kadrio {

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kLargeBuffer = size_t{4} << 20;

// std::free fits both malloc and aligned_alloc, so the release need not know which branch supplied
// the memory.
void ReleasePixels(void* p) { std::free(p); }
}  // namespace

void FreeDeleter::operator()(void* p) const { std::free(p); }

PixelBuffer AllocatePixels(size_t bytes) {
  void* p = nullptr;
  if (bytes >= kLargeBuffer) {
    // aligned_alloc is given a whole multiple of the alignment: a request for 5 MB becomes 6 MB.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    p = std::aligned_alloc(kHugePage, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: where huge pages are not to be had the buffer works as it is.
    if (p) madvise(p, rounded, MADV_HUGEPAGE);
#endif
  } else {
    // malloc(0) may return null, which would be taken for a lack of memory.
    p = std::malloc(bytes > 0 ? bytes : 1);
  }
  if (!p) throw Error("Not enough memory for " + std::to_string(bytes) + " bytes of pixels");
  return PixelBuffer(static_cast<uint8_t*>(p));
}

QImage NewWorkingImage(int32_t w, int32_t h) { return NewImage(w, h, QImage::Format_BGR888); }

QImage NewImage(int32_t w, int32_t h, QImage::Format format) {
  if (w <= 0 || h <= 0) throw Error("A bitmap needs a width and a height of at least 1");
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  // Rounds each row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which take 16
  // bytes.
  const int64_t bpl = (static_cast<int64_t>(w) * depth + 31) / 32 * 4;
  const int64_t bytes = bpl * h;
  if (bpl > INT32_MAX || bytes / bpl != h)
    throw Error("A bitmap of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is too large");
  if (static_cast<size_t>(bytes) < kLargeBuffer) {
    QImage img(w, h, format);
    if (img.isNull())
      throw Error("Not enough memory for a bitmap of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    return img;
  }
  PixelBuffer buffer = AllocatePixels(static_cast<size_t>(bytes));
  QImage img(buffer.get(), w, h, static_cast<qsizetype>(bpl), format, ReleasePixels, buffer.get());
  if (img.isNull())
    throw Error("Not enough memory for a bitmap of " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
  // Released only after the null check: until then the buffer still frees the memory if the throw
  // above is taken, and afterwards the picture is the sole owner.
  buffer.release();  // the picture frees it with ReleasePixels
  return img;
}

}  // namespace kadrio
