/*
 * Builds Screen vectors from live video memory or a recorded frame, paints a pattern for restore
 * checks, and reads text back from a recorded Shot.
 */
#include "support/screen_snapshot.h"

#include "platform/pc/pc.h"
#include "support/headless.h"

namespace testsupport {

Screen snapshot() {
  Screen cells;
  cells.reserve(pc::kScreenCells);
  for (int row = 0; row < pc::kScreenRows; ++row)
    for (int column = 0; column < pc::kScreenColumns; ++column) cells.push_back(cell_at(row, column));
  return cells;
}

Screen snapshot(const pc::VideoFrame& frame) { return Screen(frame.cells.begin(), frame.cells.end()); }

void fill_screen_with_pattern() {
  for (int row = 0; row < pc::kScreenRows; ++row)
    for (int column = 0; column < pc::kScreenColumns; ++column) {
      // The high byte holds an attribute from 1 to 120 and the low byte a printable character from
      // 33 to 122. Row 0, column 5 gets attribute 6 and character 38.
      auto cell = static_cast<uint16_t>(((row * 3 + column) % 120 + 1) << 8 | (33 + (row * 80 + column) % 90));
      pc::poke_cell(pc::kColorSegment, static_cast<uint32_t>((row * pc::kScreenColumns + column) * 2), cell);
    }
}

std::string Shot::text(int row, int column, int length) const {
  std::string out;
  for (int c = column; c < column + length && c < pc::kScreenColumns; ++c)
    out.push_back(static_cast<char>(cell(row, c) & 0xFF));
  return out;
}

std::string Shot::line(int interior_row) const {
  std::string out = text(interior_row + 1, 1, pc::kScreenColumns - 2);
  // On an all-blank row find_last_not_of gives npos, which wraps to 0 after the + 1, leaving an
  // empty string.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

}  // namespace testsupport
