#pragma once
// What the display shows: the 80 x 25 text cells plus the hardware cursor.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc/host_text.h"

namespace pc {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenCells = kScreenRows * kScreenColumns;

// Cursor shapes as the CRT controller sees them: CH = start line (bit 5
// hides the cursor), CL = end line.
inline constexpr uint8_t kCursorHideBit = 0x20;

inline constexpr int kNoHighlight = -1;

struct VideoFrame {
  std::array<uint16_t, kScreenCells> cells{};  // attribute << 8 | character
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
  uint8_t cursor_start = 6;  // CH, hide bit included
  uint8_t cursor_end = 7;    // CL
  bool monochrome = false;   // video mode 7: monochrome attribute rules
  // Monochrome only: the background (0-7) shown in reverse video, as the
  // program's selection; kNoHighlight keeps the adapter's rule (background 7).
  int highlight_background = kNoHighlight;
  // Host texts whose cells still hold their stand-ins: shown over them.
  std::vector<HostText> host_texts;

  bool cursor_visible() const { return (cursor_start & kCursorHideBit) == 0; }
  // A cursor whose shape covers more than the bottom two lines shows as a block.
  bool cursor_is_block() const { return (cursor_start & 0x1F) + 1 < cursor_end; }
};

}  // namespace pc
