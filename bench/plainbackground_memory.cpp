// The extra memory of the plain background on a 12 MP photo's cut at 300 dpi: the peak of the
// heap above what is held before the step (the cut and the loaded networks), for the matte (the
// network's pass and the guided filter), for the composite, and for both in a row; each against
// the cut's 24-bit size. The heap is counted by wrapping the C library's allocator in this
// program alone. Prints one line per part; exit 1 when the networks cannot be loaded.
#include <malloc.h>

#include <QGuiApplication>
#include <QImage>
#include <atomic>
#include <cstdio>
#include <functional>

#include <opencv2/core.hpp>

#include "imaging/Composite.h"
#include "vision/PersonMatte.h"
#include "PlainBackgroundCut.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<int64_t> gHeld{0}, gPeak{0};

void* Counted(void* p) {
  if (p) {
    const int64_t now = gHeld += int64_t(malloc_usable_size(p));
    for (int64_t peak = gPeak; now > peak && !gPeak.compare_exchange_weak(peak, now);) {
    }
  }
  return p;
}
void Uncount(void* p) {
  if (p) gHeld -= int64_t(malloc_usable_size(p));
}
}  // namespace

extern "C" {
void* malloc(size_t n) { return Counted(__libc_malloc(n)); }
void* calloc(size_t n, size_t size) { return Counted(__libc_calloc(n, size)); }
void* realloc(void* p, size_t n) {
  Uncount(p);
  void* q = __libc_realloc(p, n);
  if (!q && n) Counted(p);  // the old block stays when it could not grow
  return Counted(q);
}
void free(void* p) {
  Uncount(p);
  __libc_free(p);
}
void* memalign(size_t align, size_t n) { return Counted(__libc_memalign(align, n)); }
void* aligned_alloc(size_t align, size_t n) { return Counted(__libc_memalign(align, n)); }
int posix_memalign(void** out, size_t align, size_t n) {
  *out = Counted(__libc_memalign(align, n));
  return *out || !n ? 0 : 12;  // ENOMEM
}
}

namespace {

using namespace kadrio;

// The heap's peak above what is held now, while `work` runs.
int64_t PeakOf(const std::function<void()>& work) {
  const int64_t before = gHeld;
  gPeak = before;
  work();
  return gPeak - before;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  cv::setNumThreads(2);
  const QImage cut = bench::TwelveMegapixelCut(KADRIO_BENCH_FACES "/hopper.jpg");
  const double size24 = double(cut.width()) * cut.height() * 3;
  std::optional<AlphaMatte> matte = vision::MattePerson(cut);  // loads the networks, warms them
  if (!matte) {
    std::fprintf(stderr, "the networks could not be loaded\n");
    return 1;
  }
  QImage picture = cut.copy();
  ComposeOnColour(picture, *matte, Rgb8{254, 254, 254});
  const auto report = [&](const char* what, int64_t bytes) {
    std::printf("%-28s %8.0f kB  %.2f x the cut's 24-bit size (%d x %d, %.0f kB)\n", what, bytes / 1000.0,
                bytes / size24, cut.width(), cut.height(), size24 / 1000);
  };
  for (int run = 0; run < 3; ++run) {
    picture = cut.copy();
    const int64_t matteOnly = PeakOf([&] { matte = vision::MattePerson(picture); });
    const int64_t composeOnly = PeakOf([&] { ComposeOnColour(picture, *matte, Rgb8{254, 254, 254}); });
    picture = cut.copy();
    matte.reset();
    const int64_t both = PeakOf([&] {
      std::optional<AlphaMatte> m = vision::MattePerson(picture);
      ComposeOnColour(picture, *m, Rgb8{254, 254, 254});
    });
    std::printf("run %d\n", run + 1);
    report("matte (network and filter)", matteOnly);
    report("composite", composeOnly);
    report("matte and composite", both);
  }
  return 0;
}
