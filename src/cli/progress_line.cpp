/*
 * Builds the progress line's text and draws it in place on an error stream. progress_text turns
 * bytes done, the total and the seconds so far into the line's words, and time_left adds the
 * estimate. A ProgressLine keeps the job's fixed details and the current stage. Its update decides
 * whether it is time to draw, cuts the text to the width and pads over the earlier draw. finish
 * blanks whatever was drawn, and the destructor calls it; drawn_width_ is the state the two share.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>

#include "cli/command_line.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// ", 1:05 left" or ", 1:02:03 left"; nothing before anything is done.
std::string time_left(uint64_t done, uint64_t total, double seconds) {
  // There is no rate to go on when nothing is done or no time has passed, and no estimate once
  // done reaches total; the last test also keeps total - done from wrapping.
  if (done == 0 || seconds <= 0 || done >= total) return "";
  // Assumes the rate so far holds: 25 of 100 bytes in 2 s gives 2 * 75 / 25 = 6 s left.
  const double left = seconds * static_cast<double>(total - done) / static_cast<double>(done);
  const auto whole = static_cast<unsigned long long>(std::min(left + 0.5, 359999.0));  // at most 99:59:59
  char text[32];
  // An hour or more gets an hours field, so 3725 s prints as 1:02:05 and 65 s as 1:05.
  if (whole >= 3600)
    std::snprintf(text, sizeof text, ", %llu:%02llu:%02llu left", whole / 3600, whole / 60 % 60, whole % 60);
  else
    std::snprintf(text, sizeof text, ", %llu:%02llu left", whole / 60, whole % 60);
  return text;
}

}  // namespace

std::string progress_text(std::string_view what, std::string_view stage, uint64_t done, uint64_t total,
                          double seconds) {
  const double mib_done = static_cast<double>(done) / kMiB;
  // The rate is an average over the whole run so far, and 0 before any time has passed.
  const double rate = seconds > 0 ? mib_done / seconds : 0.0;
  std::string text = std::string(kProgramName) + ": " + std::string(what) + ' ';
  char figures[96];
  if (total == ProgressLine::kUnknownTotal) {
    std::snprintf(figures, sizeof figures, "%.1f MiB, %.1f MiB/s", mib_done, rate);
    return text + figures;
  }
  // done is capped at total so the figure never passes 100, and an empty total counts as all done
  // instead of dividing by zero; 115.2 of 256 MiB gives 45.
  const unsigned percent = total == 0 ? 100u : static_cast<unsigned>(std::min<uint64_t>(done, total) * 100 / total);
  if (!stage.empty()) {
    std::snprintf(figures, sizeof figures, ", %u%%", percent);
    text.append(stage).append(figures);
  } else {
    std::snprintf(figures, sizeof figures, "%u%%, %.1f of %.1f MiB, %.1f MiB/s", percent, mib_done,
                  static_cast<double>(total) / kMiB, rate);
    text += figures;
  }
  return text + time_left(done, total, seconds);
}

ProgressLine::ProgressLine(std::ostream& err, bool shown, const char* what, uint64_t total, Clock::time_point start,
                           std::size_t columns)
    : err_(err), shown_(shown), what_(what), total_(total), start_(start), columns_(columns) {}

void ProgressLine::set_stage(std::string_view stage, bool at_once) {
  // One byte is kept for the terminating zero, so a longer stage is cut to 47 characters.
  const std::size_t length = std::min(stage.size(), stage_.size() - 1);
  std::copy_n(stage.data(), length, stage_.data());
  stage_[length] = '\0';
  // A zeroed last-draw time passes the redraw-interval test at the next update, though the
  // first-draw delay still holds.
  if (at_once) last_draw_ = {};
}

void ProgressLine::update(uint64_t done, Clock::time_point now) {
  // The first draw is never throttled by the redraw interval, since drawn_width_ is still zero
  // then.
  if (!shown_ || now - start_ < kFirstDraw) return;
  if (drawn_width_ > 0 && now - last_draw_ < kRedraw) return;
  last_draw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string text = progress_text(what_, stage_.data(), done, total_, seconds);
  // The last column is left free: some terminals wrap on writing it.
  if (columns_ > 0 && text.size() > columns_ - 1) text.resize(columns_ - 1);
  // Blanks cover what a longer earlier line left.
  const std::size_t padding = drawn_width_ > text.size() ? drawn_width_ - text.size() : 0;
  err_ << '\r' << text << std::string(padding, ' ') << std::flush;
  // Keeps the widest width ever drawn, so that finish blanks all of it.
  drawn_width_ = std::max(drawn_width_, text.size());
}

void ProgressLine::finish() {
  // Zeroing the width below makes a second call, such as the destructor's after an explicit
  // finish, do nothing.
  if (drawn_width_ == 0) return;
  err_ << '\r' << std::string(drawn_width_, ' ') << '\r' << std::flush;
  drawn_width_ = 0;
}
