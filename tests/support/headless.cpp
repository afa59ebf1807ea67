/*
 * Reads the text screen straight from video memory, cell by cell, and turns rows or the whole
 * screen into strings for checks and failure messages.
 */
#include "support/headless.h"

namespace testsupport {

uint16_t cell_at(int row, int column) {
  // Two bytes per cell, row after row: row 1, column 2 is at byte (80 + 2) * 2 = 164.
  return pc::peek_cell(pc::kColorSegment, static_cast<uint32_t>((row * 80 + column) * 2));
}

std::string row_text(int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length && c < 80; ++c) text.push_back(static_cast<char>(char_at(row, c)));
  return text;
}

std::string screen_dump() {
  std::string dump;
  for (int row = 0; row < 25; ++row) {
    std::string line = row_text(row);
    for (char& ch : line)
      if (static_cast<uint8_t>(ch) < 32 || static_cast<uint8_t>(ch) > 126) ch = '.';
    dump += line + '\n';
  }
  return dump;
}

}  // namespace testsupport
