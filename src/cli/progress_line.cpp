#include "cli/progress_line.h"

#include <cstdio>
#include <string>

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace

ProgressLine::ProgressLine(std::ostream& err, bool shown, const char* what, uint64_t total, Clock::time_point start)
    : err_(err), shown_(shown), what_(what), total_(total), start_(start) {}

void ProgressLine::update(uint64_t done, Clock::time_point now) {
  if (!shown_ || now - start_ < kFirstDraw) return;
  if (drawn_width_ > 0 && now - last_draw_ < kRedraw) return;
  last_draw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done) / kMiB / seconds : 0.0;
  char text[120];
  const int length = std::snprintf(text, sizeof text, "clkbx: %s %.1f of %.1f MiB, %.1f MiB/s", what_,
                                   static_cast<double>(done) / kMiB, static_cast<double>(total_) / kMiB, rate);
  if (length <= 0) return;
  const auto width = std::min(static_cast<std::size_t>(length), sizeof text - 1);
  // Blanks cover what a longer earlier line left.
  const std::size_t padding = drawn_width_ > width ? drawn_width_ - width : 0;
  err_ << '\r' << text << std::string(padding, ' ') << std::flush;
  drawn_width_ = std::max(drawn_width_, width);
}

void ProgressLine::finish() {
  if (drawn_width_ == 0) return;
  err_ << '\r' << std::string(drawn_width_, ' ') << '\r' << std::flush;
  drawn_width_ = 0;
}
