/*
 * Counts finished photos and shows the count in one of two ways, chosen at construction. On a
 * terminal Finished only counts, and Tick draws the line from that count; elsewhere Finished
 * writes a line itself, and Tick and End do nothing. The count and the drawing state are plain
 * members without a lock, so calls must not overlap between threads. End comes last, after the
 * final Finished.
 */
#include "cli/BatchProgress.h"

#include <cmath>
#include <cstdio>

namespace kadrio::cli {

namespace {

// Rounds to whole seconds before splitting, so 59.6 gives "1:00" and never "0:60". Hours appear
// from 3600 on: 3725 gives "1:02:05".
std::string Duration(double seconds) {
  const int64_t s = int64_t(std::llround(seconds));
  char text[48];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return text;
}

}  // namespace

BatchProgress::BatchProgress(std::ostream& err, bool terminal, int64_t total)
    : err_(err), terminal_(terminal), total_(total) {}

std::string BatchProgress::LineFor(int64_t done, int64_t total, double seconds, int barWidth) {
  // Rounded down: 12 of 40 on a bar of 10 fills 3. A total of 0 fills the whole bar and avoids the
  // division. done must not exceed total, or the unfilled width below turns negative and wraps in
  // size_t.
  const int filled = total > 0 ? int(int64_t(barWidth) * done / total) : barWidth;
  std::string line = "[" + std::string(size_t(filled), '#') + std::string(size_t(barWidth - filled), '-') + "] ";
  line += std::to_string(done) + "/" + std::to_string(total);
  // Without a photo done or time passed there is no rate to divide by. 12 photos in 3.75 s make
  // 3.2 photos/s, and the 28 others then take 8.75 s, shown as 0:09.
  if (done > 0 && seconds > 0) {
    const double rate = double(done) / seconds;
    char text[32];
    std::snprintf(text, sizeof text, "  %.1f photos/s", rate);
    line += text;
    line += "  " + Duration(double(total - done) / rate) + " left";
  }
  return line;
}

void BatchProgress::Finished(const std::string& line) {
  ++done_;
  if (!terminal_) {
    err_ << done_ << "/" << total_ << " " << line << "\n";
    err_.flush();
  }
}

void BatchProgress::Tick() {
  if (!terminal_) return;
  const Clock::time_point now = Clock::now();
  // A drawn line is never empty, so a length of 0 means nothing was drawn yet and the first line
  // appears at once.
  if (drawnLength_ && now - drawn_ < std::chrono::milliseconds(100)) return;
  drawn_ = now;
  const std::string line = LineFor(done_, total_, std::chrono::duration<double>(now - start_).count(), 30);
  // Spaces over what is left of a longer line drawn before.
  err_ << "\r" << line << std::string(drawnLength_ > line.size() ? drawnLength_ - line.size() : 0, ' ');
  err_.flush();
  drawnLength_ = line.size();
}

// Draws the final count, which the last Tick may have held back, and leaves that line on the
// screen. When nothing was drawn it adds no empty line.
void BatchProgress::End() {
  if (!terminal_ || !drawnLength_) return;
  drawnLength_ = 1;  // draw the last state whatever the time
  drawn_ = Clock::time_point{};
  Tick();
  err_ << "\n";
  err_.flush();
}

}  // namespace kadrio::cli
