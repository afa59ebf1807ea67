#pragma once
// Text video memory: a write position (ScreenCursor) and the cell writes and
// rectangle copies that every window is drawn with. Nothing else in the
// program writes to video memory.
//
// A cell is attribute << 8 | character (code page 437); an attribute is
// background << 4 | foreground. Screen coordinates are 0-based and 8-bit
// signed, as the window records keep them: wider values are cut to 8 bits.
#include <cstdint>
#include <span>
#include <string_view>

struct ScreenCursor {
  uint16_t offset;       // byte offset of the current cell in the video segment
  uint16_t segment;      // B800h color, B000h monochrome
  uint16_t attribute;    // attribute of the next writes (low 8 bits)
  uint16_t status_port;  // CRT status port: 3DAh color, 3BAh monochrome
  uint16_t columns;      // characters per row in the current mode
};
static_assert(sizeof(ScreenCursor) == 10);

// The write position used by the window manager and window output.
extern ScreenCursor screen_cursor;

constexpr uint16_t make_attribute(int background, int foreground) {
  return static_cast<uint16_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}
constexpr uint16_t make_cell(uint16_t attribute, uint8_t character) {
  return static_cast<uint16_t>((attribute & 0xFF) << 8 | character);
}

// Ensures an 80-column text mode, selects page 0, detects the adapter and
// fills every field of the cursor (offset 0, attribute 7).
void video_init(ScreenCursor& cursor);
void vid_goto(int row, int column, ScreenCursor& cursor);
void vid_set_attr(uint16_t attribute, ScreenCursor& cursor);
// Writes one cell at the offset and advances it by one cell.
void vid_putc(uint8_t character, ScreenCursor& cursor);
// Writes the text in the current attribute; the offset ends just past it.
void vid_puts(std::string_view text, ScreenCursor& cursor);
// Rectangles start at the offset, which they leave unchanged; their rows lie
// one 80-column screen row apart. A buffer holds rows * columns cells, row
// after row; cells beyond a shorter buffer are left alone.
void vid_fill(int rows, int columns, uint16_t cell, ScreenCursor& cursor);
void vid_read_block(int rows, int columns, std::span<uint16_t> buffer, ScreenCursor& cursor);
void vid_write_block(int rows, int columns, std::span<const uint16_t> buffer, ScreenCursor& cursor);
