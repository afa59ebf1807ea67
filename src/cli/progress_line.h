#pragma once
// The progress line of a long command-line job on a terminal's standard
// error: bytes done, total and rate, redrawn in place with a carriage return.
// It appears only once the job has run for a second (a short job shows
// nothing), is redrawn at most four times a second, and is wiped when done.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFirstDraw{1000};
  static constexpr std::chrono::milliseconds kRedraw{250};

  // `shown` false makes every call do nothing (not a terminal, or --quiet).
  ProgressLine(std::ostream& err, bool shown, const char* what, uint64_t total, Clock::time_point start = Clock::now());
  ~ProgressLine() { finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void update(uint64_t done, Clock::time_point now = Clock::now());
  // Blanks the line if it was drawn and puts the cursor back at its start.
  void finish();

 private:
  std::ostream& err_;
  bool shown_;
  const char* what_;
  uint64_t total_;
  Clock::time_point start_;
  Clock::time_point last_draw_{};
  std::size_t drawn_width_ = 0;
};
