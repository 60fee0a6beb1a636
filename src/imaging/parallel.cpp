#include "imaging/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/processors.h"

namespace kadrio::imaging {

namespace {
// Below this much work (about a millisecond) a second thread costs more than it saves: handing
// a band over takes microseconds, and on a busy machine the thread may wait for a processor.
constexpr int64_t kMinWorkPerThread = int64_t{4} << 20;
constexpr int kMaxThreads = 16;

// One ParallelFor call: its bands are taken one at a time by the caller and the pool's threads.
struct Job {
  const std::function<void(int32_t, int32_t)>* body = nullptr;
  int32_t count = 0;
  int bands = 0;
  std::atomic<int> next{0};
  int finished = 0;  // bands done; guarded by the pool's lock, as are the two below
  int helpers = 0;   // pool threads working on this job
  std::exception_ptr failure;
  std::condition_variable done;

  int32_t Start(int band) const { return static_cast<int32_t>(static_cast<int64_t>(count) * band / bands); }
};

// The threads shared by every ParallelFor of the process: one fewer than the processors allowed
// when the pool was first needed, as the calling thread works too.
class Pool {
 public:
  Pool() {
    const int threads = std::min(AllowedProcessors(), kMaxThreads) - 1;
    for (int i = 0; i < threads; ++i) {
      try {
        workers_.emplace_back([this] { Serve(); });
      } catch (...) {
        break;  // fewer threads to be had: the callers run more bands themselves
      }
    }
  }

  ~Pool() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
  }

  void Run(Job& job) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      jobs_.push_back(&job);
    }
    wake_.notify_all();
    while (RunBand(job)) {
    }
    std::unique_lock<std::mutex> hold(lock_);
    job.done.wait(hold, [&] { return job.finished == job.bands && job.helpers == 0; });
    jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
  }

 private:
  // Runs the job's next band, if one is left; false when none was.
  bool RunBand(Job& job) {
    const int band = job.next.fetch_add(1);
    if (band >= job.bands) return false;
    std::exception_ptr failure;
    try {
      (*job.body)(job.Start(band), job.Start(band + 1));
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> hold(lock_);
    if (failure && !job.failure) job.failure = failure;
    if (++job.finished == job.bands) job.done.notify_all();
    return true;
  }

  Job* OpenJob() const {
    for (Job* j : jobs_)
      if (j->next.load() < j->bands) return j;
    return nullptr;
  }

  void Serve() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      // The job found is kept: its bands are taken without the lock, so a second look could
      // find none left.
      Job* job = nullptr;
      wake_.wait(hold, [&] { return stop_ || (job = OpenJob()) != nullptr; });
      if (stop_) return;
      ++job->helpers;
      hold.unlock();
      while (RunBand(*job)) {
      }
      hold.lock();
      // The caller waits for its helpers to leave before the job goes away.
      if (--job->helpers == 0 && job->finished == job->bands) job->done.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Job*> jobs_;  // jobs whose callers are still in Run
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

Pool& SharedPool() {
  static Pool pool;
  return pool;
}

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
  int bands = tuning().threads;
  if (bands <= 0) {
    const int64_t total = static_cast<int64_t>(count) * std::max<int64_t>(workPerItem, 1);
    const int64_t bySize = std::max<int64_t>(1, total / kMinWorkPerThread);
    bands = static_cast<int>(std::min<int64_t>({AllowedProcessors(), bySize, kMaxThreads}));
  }
  bands = std::clamp(bands, 1, std::min(count, kMaxThreads));
  if (bands == 1) {
    body(0, count);
    return;
  }
  Job job;
  job.body = &body;
  job.count = count;
  job.bands = bands;
  SharedPool().Run(job);
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace kadrio::imaging
