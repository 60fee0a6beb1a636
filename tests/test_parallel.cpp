// Splitting work into bands: every item is done once, and a band that throws reaches the
// caller after all the other bands have finished.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "imaging/parallel.h"
#include "platform/errors.h"

namespace kadrio::imaging {
namespace {

class ParallelForTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = tuning(); }
  void TearDown() override { tuning() = saved_; }
  Tuning saved_;
};

constexpr int32_t kItems = 1000;

TEST_F(ParallelForTest, EveryItemIsDoneOnceWhateverTheNumberOfBands) {
  for (int threads : {1, 2, 3, 4, 16}) {
    tuning().threads = threads;
    std::vector<std::atomic<int>> done(kItems);
    ParallelFor(kItems, 1, [&](int32_t begin, int32_t end) {
      for (int32_t i = begin; i < end; ++i) ++done[static_cast<size_t>(i)];
    });
    for (int32_t i = 0; i < kItems; ++i) ASSERT_EQ(done[static_cast<size_t>(i)].load(), 1) << threads << " " << i;
  }
}

// Four bands of 250 items; the band holding `throwAt` throws when it reaches it, the caller's
// own band (items 0..249) included. Without the band catching its exception the running
// threads would be destroyed unjoined and the program would end.
TEST_F(ParallelForTest, AnExceptionInAnyBandReachesTheCallerAfterEveryBandFinished) {
  tuning().threads = 4;
  for (int32_t throwAt : {0, 125, 260, 500, 999}) {
    std::atomic<int32_t> finished{0};
    std::atomic<int32_t> done{0};
    try {
      ParallelFor(kItems, 1, [&](int32_t begin, int32_t end) {
        for (int32_t i = begin; i < end; ++i) {
          if (i == throwAt) throw Error("band failed at " + std::to_string(i));
          ++done;
        }
        ++finished;
      });
      ADD_FAILURE() << "nothing thrown for " << throwAt;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "band failed at " + std::to_string(throwAt));
    }
    // The three other bands ran to their end before the exception left ParallelFor.
    EXPECT_EQ(finished.load(), 3) << throwAt;
    EXPECT_EQ(done.load(), kItems - 250 + throwAt % 250) << throwAt;
  }
}

TEST_F(ParallelForTest, WhenSeveralBandsThrowOneOfTheirExceptionsArrives) {
  tuning().threads = 4;
  EXPECT_THROW(ParallelFor(kItems, 1, [](int32_t begin, int32_t) { throw Error(std::to_string(begin)); }), Error);
  // A single band throws straight through, as before.
  tuning().threads = 1;
  EXPECT_THROW(ParallelFor(kItems, 1, [](int32_t, int32_t) { throw AssertionError("one band"); }), AssertionError);
}

}  // namespace
// Many short calls from several threads at once: a pool thread woken for a job whose last
// band another thread has just taken must find nothing to do, not a job that is not there.
TEST_F(ParallelForTest, ShortCallsFromSeveralThreadsNeverLoseABand) {
  tuning().threads = 2;
  std::atomic<int64_t> total{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 6; ++t)
    callers.emplace_back([&] {
      for (int round = 0; round < 3000; ++round)
        ParallelFor(2, 1, [&](int32_t b, int32_t e) { total += e - b; });
    });
  for (auto& c : callers) c.join();
  EXPECT_EQ(total.load(), int64_t{6} * 3000 * 2);
}

}  // namespace kadrio::imaging
