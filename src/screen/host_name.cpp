#include "screen/host_name.h"

#include <string>
#include <vector>

#include "platform/pc/host_text.h"
#include "screen/video.h"
#include "screen/window_output.h"

namespace {

// The cells now in video memory at a screen position, which the name's
// stand-in was just written to.
void show_over(std::size_t slot, int row, int column, const pc::FittedText& fitted) {
  std::vector<uint16_t> cells(fitted.stand_in.size());
  if (cells.empty() || row < 0 || column < 0) {
    pc::clear_host_text(slot);
    return;
  }
  // A copy is used so that reading back leaves the shared write position unchanged.
  ScreenCursor at = screen_cursor;
  vid_goto(row, column, at);
  vid_read_block(1, static_cast<int>(cells.size()), cells, at);
  pc::set_host_text(slot, pc::HostText{static_cast<uint8_t>(row), static_cast<uint8_t>(column), fitted.utf8, cells});
}

}  // namespace

void win_host_name_title(TextWindow& window, uint8_t placement, std::size_t slot, std::string_view host_name,
                         std::size_t room) {
  if (host_name.empty()) {
    pc::clear_host_text(slot);
    win_set_title(window, TITLE_NONE, "");
    return;
  }
  const pc::FittedText fitted = pc::fit_host_text(host_name, room);
  win_set_title(window, placement, std::string{TITLE_OPEN, ' '} + fitted.stand_in + std::string{' ', TITLE_CLOSE});
  const TitlePosition at = title_position(window);
  show_over(slot, at.row, at.column + 2, fitted);
}

void win_print_host_name(std::size_t slot, std::string_view host_name, std::size_t room) {
  if (active_window == nullptr) return;
  const pc::FittedText fitted = pc::fit_host_text(host_name, room);
  const uint16_t cursor = win_get_cursor(*active_window);
  // The row is in the high byte and the column in the low byte; the +1 steps over the frame. For
  // example, cursor 0x0203 in a window with top 5 and left 10 gives row 8, column 14. This is read
  // before win_printf moves the cursor.
  const int row = active_window->top + 1 + (cursor >> 8);
  const int column = active_window->left + 1 + (cursor & 0xFF);
  win_printf("%s", fitted.stand_in.c_str());
  show_over(slot, row, column, fitted);
}

void forget_host_name(std::size_t slot) { pc::clear_host_text(slot); }
