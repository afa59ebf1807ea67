#include "screen/video.h"

#include "platform/pc/pc.h"

// The display has no beam to wait for: the retrace synchronisation that kept
// CGA adapters free of snow has nothing to do here, so every cell move is one
// plain 16-bit store or load, and the status port is never read.

ScreenCursor screen_cursor{};

namespace {

constexpr uint16_t kRowStrideBytes = 160;
constexpr uint16_t kLightGrayOnBlack = 0x07;
constexpr uint8_t kTextMode80Columns = 2;
constexpr uint16_t kEquipmentVideoBits = 0x30;  // 11b: initial mode 80 x 25 monochrome

// Rectangle rows are one 80-column screen row apart whatever the mode.
uint16_t cell_address(const ScreenCursor& cursor, int row, int column) {
  return static_cast<uint16_t>(cursor.offset + row * kRowStrideBytes + column * 2);
}

template <typename CellMove>
void for_each_cell(int rows, int columns, size_t buffer_size, const ScreenCursor& cursor, CellMove move) {
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      auto index = static_cast<size_t>(row * columns + column);
      if (index >= buffer_size) return;
      move(index, cell_address(cursor, row, column));
    }
  }
}

}  // namespace

void video_init(ScreenCursor& cursor) {
  uint8_t mode = pc::bios_get_video_mode().mode;
  uint8_t kind = mode & 0x07;
  // 40-column text and graphics modes give way to 80 x 25 text.
  if (kind != 2 && kind != 3 && kind != 7) pc::bios_set_video_mode(kTextMode80Columns);
  if ((pc::bios_equipment_word() & kEquipmentVideoBits) == kEquipmentVideoBits) {
    cursor.segment = pc::kMonoSegment;
    cursor.status_port = pc::kMonoStatusPort;
  } else {
    cursor.segment = pc::kColorSegment;
    cursor.status_port = pc::kColorStatusPort;
  }
  pc::bios_select_page(0);
  cursor.offset = 0;
  cursor.attribute = kLightGrayOnBlack;
  cursor.columns = pc::bios_get_video_mode().columns;
}

void vid_goto(int row, int column, ScreenCursor& cursor) {
  int r = static_cast<int8_t>(row);
  int c = static_cast<int8_t>(column);
  cursor.offset = static_cast<uint16_t>((r * cursor.columns + c) * 2);
}

void vid_set_attr(uint16_t attribute, ScreenCursor& cursor) { cursor.attribute = attribute & 0xFF; }

void vid_putc(uint8_t character, ScreenCursor& cursor) {
  pc::poke_cell(cursor.segment, cursor.offset, make_cell(cursor.attribute, character));
  cursor.offset = static_cast<uint16_t>(cursor.offset + 2);
}

void vid_puts(std::string_view text, ScreenCursor& cursor) {
  for (char ch : text) vid_putc(static_cast<uint8_t>(ch), cursor);
}

void vid_fill(int rows, int columns, uint16_t cell, ScreenCursor& cursor) {
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      pc::poke_cell(cursor.segment, cell_address(cursor, row, column), cell);
}

void vid_read_block(int rows, int columns, std::span<uint16_t> buffer, ScreenCursor& cursor) {
  for_each_cell(rows, columns, buffer.size(), cursor,
                [&](size_t index, uint16_t address) { buffer[index] = pc::peek_cell(cursor.segment, address); });
}

void vid_write_block(int rows, int columns, std::span<const uint16_t> buffer, ScreenCursor& cursor) {
  for_each_cell(rows, columns, buffer.size(), cursor,
                [&](size_t index, uint16_t address) { pc::poke_cell(cursor.segment, address, buffer[index]); });
}
