#pragma once
// The progress line of a long command-line job on a terminal's standard
// error, redrawn in place with a carriage return. With the size known it
// shows the percentage done and the time left ("encrypting 45%, 115.2 of
// 256.0 MiB, 64.0 MiB/s, 0:02 left"); a job of several stages names the
// stage in place of the byte figures ("wiping pass 2 of 3, pattern 01010101,
// 45%, 0:12 left"); with the size unknown, bytes done and the rate. It
// appears only once the job has run for a second (a short job shows
// nothing), is redrawn at most four times a second, and is wiped when done.
// It is cut to the terminal's width: a line that wrapped could not be drawn
// over in place.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/terminal/host_terminal.h"

// The line's text for `done` bytes of `total` after `seconds`, "clkbx: "
// first; `stage` may be empty.
std::string progress_text(std::string_view what, std::string_view stage, uint64_t done, uint64_t total, double seconds);

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFirstDraw{1000};
  static constexpr std::chrono::milliseconds kRedraw{250};
  static constexpr uint64_t kUnknownTotal = std::numeric_limits<uint64_t>::max();

  // `shown` false makes every call do nothing (not a terminal, or --quiet).
  // `columns` is the terminal's width, 0 for no limit.
  ProgressLine(std::ostream& err, bool shown, const char* what, uint64_t total, Clock::time_point start = Clock::now(),
               std::size_t columns = terminal::terminal_columns(2));
  ~ProgressLine() { finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Names the stage the job is in from now on (cut to fit the line), shown
  // at the next update however soon unless `at_once` is false.
  void set_stage(std::string_view stage, bool at_once = true);
  void update(uint64_t done, Clock::time_point now = Clock::now());
  // Blanks the line if it was drawn and puts the cursor back at its start.
  void finish();

 private:
  std::ostream& err_;
  bool shown_;
  const char* what_;
  uint64_t total_;
  Clock::time_point start_;
  std::size_t columns_;
  Clock::time_point last_draw_{};
  std::size_t drawn_width_ = 0;
  std::array<char, 48> stage_{};
};
