#pragma once
// The screen as tests look at it: whole-screen snapshots to compare, a
// pattern that makes a misplaced restore show, and a recorded frame read
// back by row, column and interior line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/video_frame.h"

namespace testsupport {

using Screen = std::vector<uint16_t>;

// Every visible cell, straight from video memory, row after row.
Screen snapshot();
Screen snapshot(const pc::VideoFrame& frame);

// Every cell different in character or attribute.
void fill_screen_with_pattern();

// One screen as the program showed it while waiting for a key.
struct Shot {
  pc::VideoFrame frame;

  uint16_t cell(int row, int column) const {
    return frame.cells[static_cast<std::size_t>(row * pc::kScreenColumns + column)];
  }
  uint8_t attr(int row, int column) const { return static_cast<uint8_t>(cell(row, column) >> 8); }
  std::string text(int row, int column = 0, int length = pc::kScreenColumns) const;
  // The text of an interior row of a full-screen window, trailing blanks cut.
  std::string line(int interior_row) const;
};

}  // namespace testsupport
