#pragma once
// The batch's progress on stderr. On a terminal: one line, redrawn at most ten times a second,
// with a bar, the count done of the total, photos per second and the time left. Elsewhere (a
// log file, a pipe, a job runner's output): one line per photo as it is finished.
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace kadrio::cli {

class BatchProgress {
 public:
  BatchProgress(std::ostream& err, bool terminal, int64_t total);

  // One photo finished; `line` says which and how it went (shown when not on a terminal).
  void Finished(const std::string& line);
  // Redraws the terminal's line when a tenth of a second has passed since the last time.
  void Tick();
  // Clears the terminal's line so that the summary follows on a line of its own.
  void End();

  // "[#####-----] 12/40  3.2 photos/s  0:09 left" (the bar `barWidth` wide).
  static std::string LineFor(int64_t done, int64_t total, double seconds, int barWidth);

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream& err_;
  bool terminal_;
  int64_t total_;
  int64_t done_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point drawn_{};
  size_t drawnLength_ = 0;
};

}  // namespace kadrio::cli
