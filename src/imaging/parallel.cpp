#include "imaging/parallel.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kadrio::imaging {

namespace {
// Below this much work (about a millisecond) a second thread costs more than it saves:
// starting one takes tens of microseconds, and on a busy machine it may wait for a core.
constexpr int64_t kMinWorkPerThread = int64_t{4} << 20;
constexpr int kMaxThreads = 16;
}  // namespace

Tuning& tuning() {
  static Tuning t;
  return t;
}

bool SimdAllowed() {
#if defined(__x86_64__) || defined(_M_X64)
  return tuning().simd;
#else
  return false;
#endif
}

bool Avx2Allowed() {
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
  static const bool has = __builtin_cpu_supports("avx2");
  return has && tuning().simd;
#else
  return false;
#endif
}

void ParallelFor(int32_t count, int64_t workPerItem, const std::function<void(int32_t, int32_t)>& body) {
  if (count <= 0) return;
  int threads = tuning().threads;
  if (threads <= 0) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int64_t total = static_cast<int64_t>(count) * std::max<int64_t>(workPerItem, 1);
    const int64_t bySize = std::max<int64_t>(1, total / kMinWorkPerThread);
    threads = static_cast<int>(std::min<int64_t>({cores, bySize, kMaxThreads}));
  }
  threads = std::clamp(threads, 1, std::min(count, kMaxThreads));
  if (threads == 1) {
    body(0, count);
    return;
  }
  // A band that throws must not unwind past running threads (destroying a joinable thread
  // ends the program): every band catches its own exception, all threads are joined, and
  // the first exception caught is then thrown here on the caller's thread.
  std::mutex failureLock;
  std::exception_ptr failure;
  auto guardedBand = [&](int32_t begin, int32_t end) {
    try {
      body(begin, end);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads - 1));
  auto bandStart = [&](int i) { return static_cast<int32_t>(static_cast<int64_t>(count) * i / threads); };
  int next = 1;  // first band without a thread of its own
  try {
    for (; next < threads; ++next) pool.emplace_back(guardedBand, bandStart(next), bandStart(next + 1));
  } catch (...) {
    // No more threads to be had: the bands left over run here.
  }
  guardedBand(0, bandStart(1));
  for (int i = next; i < threads; ++i) guardedBand(bandStart(i), bandStart(i + 1));
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kadrio::imaging
