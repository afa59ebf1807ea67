#pragma once
// A test fixture on the headless backend: a fresh machine for every test, and
// video memory read back cell by cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/pc/headless_backend.h"
#include "platform/pc/pc.h"

namespace testsupport {

// Puts every global of the program back in its start-of-run state.
void reset_program_state();

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::attach(backend);
    reset_program_state();
  }
  pc::HeadlessBackend backend;
};

// The cell at a screen position, straight from video memory.
uint16_t cell_at(int row, int column);
inline uint8_t char_at(int row, int column) { return static_cast<uint8_t>(cell_at(row, column) & 0xFF); }
inline uint8_t attr_at(int row, int column) { return static_cast<uint8_t>(cell_at(row, column) >> 8); }
// Characters of one screen row (code page 437 bytes), columns [column, column + length).
std::string row_text(int row, int column = 0, int length = 80);
// The whole screen as 25 lines of 80 characters joined by '\n' (for failure messages).
std::string screen_dump();

}  // namespace testsupport
