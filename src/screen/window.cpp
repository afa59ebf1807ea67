/*
 * Manages framed text windows over video memory. Each TextWindow holds a saved buffer for
 * everything its rectangle covers and a content buffer for its interior. win_create sizes both
 * buffers. win_open reads the screen beneath into saved, then draws with one of three opening
 * effects. win_close writes the saved cells back. win_destroy wipes and frees both buffers.
 * active_window receives output, titles and the hardware cursor, and window_count counts live
 * windows. Every write goes through the shared screen_cursor, so each helper positions it with
 * vid_goto first.
 */
#include "screen/window.h"

#include <algorithm>
#include <new>
#include <span>

#include "platform/host/secret_text.h"
#include "platform/pc/pc.h"
#include "screen/cursor.h"
#include "screen/video.h"

// Only win_open and win_select set this; closing or destroying the window it points to clears it.
TextWindow* active_window = nullptr;
// Counts windows created and not yet destroyed; a count of zero makes the next win_create run
// video_init.
uint16_t window_count = 0;

namespace {

enum FrameChar { kTopLeft, kTopRight, kBottomLeft, kBottomRight, kHorizontal, kVertical };

// Frame strings are ordered top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
// A missing character draws as a space, so a four-character frame has blank lines.
uint8_t frame_char(std::string_view frame, FrameChar which) {
  auto index = static_cast<size_t>(which);
  return static_cast<uint8_t>(index < frame.size() ? frame[index] : ' ');
}

// Cuts coordinates to 8 signed bits, as the records keep them; 200 becomes -56.
int8_t to_coordinate(int value) { return static_cast<int8_t>(value); }

uint16_t blank_cell(uint16_t attribute) { return make_cell(attribute, ' '); }

// A window may have shown a key (the options form, Install > Keys), and the
// one above it saved those cells: cleared before the memory goes back.
void release(std::vector<uint16_t>& buffer) {
  // Swapping with an empty vector frees the storage itself, which clear() would keep.
  host::secure_clear(buffer.data(), buffer.size() * sizeof(uint16_t));
  std::vector<uint16_t>().swap(buffer);
}

// Copies `count` content cells to screen row y from column x on. The opening
// effects only ask for interior cells; anything outside the interior is
// skipped all the same, so a copy can never land on the frame or read past
// the content buffer.
void show_content_cells(const TextWindow& window, int y, int x, int count) {
  const int width = window_width(window);
  const int first = std::max(x, window.left + 1);
  const int last = std::min(x + count - 1, window.right - 1);
  // Only interior rows are drawn, and first and last are already clipped to the interior columns.
  if (y <= window.top || y >= window.bottom || first > last) return;
  // The content buffer holds interior rows of `width` cells each. With a width of 10, the second
  // interior row from its third column starts at index 12.
  auto start = static_cast<size_t>((y - window.top - 1) * width + (first - window.left - 1));
  auto cells = static_cast<size_t>(last - first + 1);
  if (start + cells > window.content.size()) return;
  vid_goto(y, first, screen_cursor);
  vid_write_block(1, static_cast<int>(cells), std::span<const uint16_t>(window.content).subspan(start, cells),
                  screen_cursor);
}

void put_frame_char(int row, int column, uint8_t character, uint16_t attribute) {
  vid_goto(row, column, screen_cursor);
  vid_set_attr(attribute, screen_cursor);
  vid_putc(character, screen_cursor);
}

// Draws the content, then the frame, then the title, which lies on the frame line.
void open_plain(const TextWindow& window) {
  vid_goto(window.top + 1, window.left + 1, screen_cursor);
  vid_write_block(window_height(window), window_width(window), window.content, screen_cursor);
  draw_frame(window.top, window.left, window.bottom, window.right, window.frame, window.frame_attr);
  draw_title();
}

// The frame grows from the centre by one row up and down and three columns
// left and right per step; each step shows the content rows and the strips
// of columns that it uncovers.
void open_explode(const TextWindow& window) {
  const int t0 = window.top;
  const int l0 = window.left;
  const int b0 = window.bottom;
  const int r0 = window.right;
  // The first rectangle is the 2x2 block around the centre. For rows 0..10 and columns 0..40, step
  // one gives rows 3..6 and columns 16..23; step two gives 2..7 and 13..26.
  const int middle_row = t0 + (b0 - t0) / 2;
  const int middle_column = l0 + (r0 - l0) / 2;
  int top = middle_row - 1;
  int bottom = middle_row;
  int left = middle_column - 1;
  int right = middle_column;
  int strip_left = 1;
  int strip_right = 0;
  // Each side stops at its final edge; the loop ends when all four sides have reached theirs.
  while (!(top <= t0 && bottom >= b0 && left <= l0 && right >= r0)) {
    if (top > t0) --top;
    if (bottom < b0) ++bottom;
    if (left - 3 > l0) {
      strip_left += 3;
      left -= 3;
    } else {
      // Near the edge the last move is shorter, and the strip widens to reach back over the old
      // left side. For left 2 and l0 0 the strip is 3 columns.
      strip_left = left - l0 + 1;
      left = l0;
    }
    if (right + 3 < r0) {
      strip_right += 3;
      right += 3;
    } else {
      strip_right = r0 - right + 1;
      right = r0;
    }
    draw_frame(top, left, bottom, right, window.frame, window.frame_attr);
    show_content_cells(window, top + 1, left + 1, right - left - 1);
    // With one interior row, the full-width row shown above already covers it.
    if (bottom - top > 2) {
      // The strips also cover the previous frame's sides, and the last
      // interior row its bottom line.
      for (int y = top + 2; y <= bottom - 2; ++y) {
        show_content_cells(window, y, left + 1, strip_left);
        // A strip starting at right - strip_right also covers the old right side: at step two,
        // columns 23..25 include the old side at 23.
        show_content_cells(window, y, right - strip_right, strip_right);
      }
      show_content_cells(window, bottom - 1, left + 1, right - left - 1);
    }
    // Strips are zeroed so each step adds only its own; the first rows shown above already covered
    // the previous top line.
    strip_left = 0;
    strip_right = 0;
    pc::frame_step();
  }
  draw_title();
}

// The sides grow downward one row per step, the content following one row behind.
void open_roll_down(const TextWindow& window) {
  const int t0 = window.top;
  const int l0 = window.left;
  const int b0 = window.bottom;
  const int r0 = window.right;
  const int width = window_width(window);
  const uint8_t vertical = frame_char(window.frame, kVertical);
  // A three-row frame is drawn, and its bottom corners are then replaced with sides so the outline
  // stays open. Its bottom line is covered when the content reaches that row.
  draw_frame(t0, l0, t0 + 2, r0, window.frame, window.frame_attr);
  put_frame_char(t0 + 2, l0, vertical, window.frame_attr);
  put_frame_char(t0 + 2, r0, vertical, window.frame_attr);
  show_content_cells(window, t0 + 1, l0 + 1, width);
  pc::frame_step();
  int y = t0 + 2;
  // Each step extends the sides to row y and shows content row y - 1, hiding the previous step's
  // line. With one interior row the loop never runs.
  while (y < b0) {
    ++y;
    show_content_cells(window, y - 1, l0 + 1, width);
    put_frame_char(y, l0, vertical, window.frame_attr);
    put_frame_char(y, r0, vertical, window.frame_attr);
    pc::frame_step();
  }
  put_frame_char(y, l0, frame_char(window.frame, kBottomLeft), window.frame_attr);
  // The corner write left the offset just right of it, so the line starts in the first interior
  // column.
  vid_fill(1, width, make_cell(window.frame_attr, frame_char(window.frame, kHorizontal)), screen_cursor);
  put_frame_char(y, r0, frame_char(window.frame, kBottomRight), window.frame_attr);
  draw_title();
}

}  // namespace

// Returns 0, or -2 when the buffers cannot be allocated.
int win_create(TextWindow& window, uint8_t style, int top, int left, int bottom, int right, uint16_t text_attr,
               std::string_view frame, uint16_t frame_attr) {
  // The first window of a run, or the first after all were destroyed, sets up video and forgets
  // any old active pointer.
  if (window_count == 0) {
    video_init(screen_cursor);
    active_window = nullptr;
  }
  const int8_t t = to_coordinate(top);
  const int8_t l = to_coordinate(left);
  const int8_t b = to_coordinate(bottom);
  const int8_t r = to_coordinate(right);
  // Callers never ask for a window without an interior; such a size simply
  // gets empty buffers.
  auto cells = [](int rows, int columns) { return static_cast<size_t>(std::max(rows, 0) * std::max(columns, 0)); };
  // Both buffers are built in locals first, so a failed allocation leaves the record and
  // window_count unchanged.
  std::vector<uint16_t> saved;
  std::vector<uint16_t> content;
  try {
    // The frame is included in saved and excluded from content. For top 2, left 10, bottom 6 and
    // right 30, saved is 5*21 = 105 cells and content is 3*19 = 57 blank cells.
    saved.resize(cells(b - t + 1, r - l + 1));
    content.assign(cells(b - t - 1, r - l - 1), blank_cell(text_attr));
  } catch (const std::bad_alloc&) {
    return -2;
  }
  ++window_count;
  window.state = WINDOW_CLOSED;
  window.style = style;
  window.placement = TITLE_NONE;
  // Swapping with an empty string releases the title's storage.
  std::string().swap(window.title);
  window.top = t;
  window.left = l;
  window.bottom = b;
  window.right = r;
  window.text_attr = text_attr;
  window.frame_attr = frame_attr;
  std::fill(std::begin(window.frame), std::end(window.frame), '\0');
  // At most sizeof - 1 characters are copied into a zero-filled array, so the frame stays
  // terminated.
  std::copy_n(frame.begin(), std::min(frame.size(), sizeof window.frame - 1), window.frame);
  window.cursor_row = 0;
  window.cursor_column = 0;
  window.content = std::move(content);
  window.saved = std::move(saved);
  // The mark is set last; valid() and every entry point check it.
  window.mark = VALID_WINDOW;
  return 0;
}

void win_destroy(TextWindow& window) {
  // The mark is cleared first, so a second call does nothing and window_count drops once. Nothing
  // on screen is restored here; win_close does that.
  if (window.mark != VALID_WINDOW) return;
  window.mark = 0;
  if (active_window == &window) active_window = nullptr;
  release(window.saved);
  release(window.content);
  std::string().swap(window.title);
  --window_count;
}

// Returns the window it made active, or the unchanged active_window when refused.
TextWindow* win_open(TextWindow& window) {
  // A record that is not a window has no buffers to save into or show.
  if (window.state == WINDOW_OPEN || window.mark != VALID_WINDOW) return active_window;
  active_window = &window;
  window.state = WINDOW_OPEN;
  vid_goto(window.top, window.left, screen_cursor);
  // The whole rectangle, frame included, is read before any drawing.
  vid_read_block(window.bottom - window.top + 1, window.right - window.left + 1, window.saved, screen_cursor);
  switch (window.style) {
    case WINDOW_EXPLODE: open_explode(window); break;
    case WINDOW_ROLL_DOWN: open_roll_down(window); break;
    case WINDOW_PLAIN: open_plain(window); break;
    // An unknown style draws nothing, but the window still counts as open and active.
    default: break;
  }
  win_goto(&window, window.cursor_row, window.cursor_column);
  return &window;
}

void win_close(TextWindow& window) {
  // Closing makes no window active, not the previous one; restore_screen_context brings that back.
  if (window.state != WINDOW_OPEN || window.mark != VALID_WINDOW) return;
  window.state = WINDOW_CLOSED;
  vid_goto(window.top, window.left, screen_cursor);
  vid_write_block(window.bottom - window.top + 1, window.right - window.left + 1, window.saved, screen_cursor);
  if (active_window == &window) active_window = nullptr;
}

TextWindow* win_select(TextWindow* window) {
  // Refused for null or not-open windows, and the previous active window is returned.
  if (window == nullptr || window->state != WINDOW_OPEN) return active_window;
  active_window = window;
  win_goto(window, window->cursor_row, window->cursor_column);
  return window;
}

void win_goto(TextWindow* window, int row, int column) {
  if (window == nullptr) return;
  int8_t r = to_coordinate(row);
  int8_t c = to_coordinate(column);
  const int height = window_height(*window);
  const int width = window_width(*window);
  // Clamped to the interior. With 3 interior rows, row 5 becomes 2 and row -1 becomes 0.
  if (r >= height) r = to_coordinate(height - 1);
  if (r < 0) r = 0;
  if (c >= width) c = to_coordinate(width - 1);
  if (c < 0) c = 0;
  window->cursor_row = r;
  window->cursor_column = c;
  // Only the active window moves the hardware cursor; the +1 steps over the frame.
  if (window == active_window) {
    set_cursor_pos(static_cast<uint8_t>(window->top + r + 1), static_cast<uint8_t>(window->left + c + 1), 0);
  }
}

uint16_t win_get_cursor(const TextWindow& window) {
  // Row 2, column 3 gives 0x0203.
  return static_cast<uint16_t>(static_cast<uint8_t>(window.cursor_row) << 8 |
                               static_cast<uint8_t>(window.cursor_column));
}

// Returns -1 for a record that is not a window, -2 when the title cannot be stored (the title is
// then dropped), and 0 otherwise.
int win_set_title(TextWindow& window, uint8_t placement, std::string_view title) {
  if (window.mark != VALID_WINDOW) return -1;
  if (window.placement != TITLE_NONE) std::string().swap(window.title);
  try {
    window.title.assign(title);
  } catch (const std::bad_alloc&) {
    window.placement = TITLE_NONE;
    return -2;
  }
  window.placement = placement;
  // An inactive window shows its title when it is opened, since win_open makes it active before
  // draw_title runs.
  if (&window == active_window) {
    // Redrawing the whole outline also erases a longer old title.
    draw_frame(window.top, window.left, window.bottom, window.right, window.frame, window.frame_attr);
    draw_title();
  }
  return 0;
}

// Redraws only the interior from content; the frame and title are left as they are.
int win_refresh() {
  if (active_window == nullptr) return -1;
  TextWindow& window = *active_window;
  vid_goto(window.top + 1, window.left + 1, screen_cursor);
  vid_write_block(window_height(window), window_width(window), window.content, screen_cursor);
  win_goto(&window, window.cursor_row, window.cursor_column);
  return 0;
}

void draw_frame(int top, int left, int bottom, int right, std::string_view frame, uint16_t attribute) {
  const int8_t t = to_coordinate(top);
  const int8_t l = to_coordinate(left);
  const int8_t b = to_coordinate(bottom);
  const int8_t r = to_coordinate(right);
  const uint16_t horizontal = make_cell(attribute, frame_char(frame, kHorizontal));
  const uint16_t vertical = make_cell(attribute, frame_char(frame, kVertical));
  // Each corner write leaves the offset just right of it, where the line starts.
  put_frame_char(t, l, frame_char(frame, kTopLeft), attribute);
  vid_fill(1, r - l - 1, horizontal, screen_cursor);
  put_frame_char(t, r, frame_char(frame, kTopRight), attribute);
  put_frame_char(b, l, frame_char(frame, kBottomLeft), attribute);
  vid_fill(1, r - l - 1, horizontal, screen_cursor);
  put_frame_char(b, r, frame_char(frame, kBottomRight), attribute);
  // Each side is a one-column fill of b - t - 1 cells. For top 2 and bottom 6 that is rows 3..5.
  vid_goto(t + 1, l, screen_cursor);
  vid_fill(b - t - 1, 1, vertical, screen_cursor);
  vid_goto(t + 1, r, screen_cursor);
  vid_fill(b - t - 1, 1, vertical, screen_cursor);
}

TitlePosition title_position(const TextWindow& window) {
  // The title is not clipped to the frame: a long one runs past it.
  const int length = static_cast<int>(window.title.size());
  // For left 10, right 30 and a 6-character title, centre is 20 - 3 = 17 and flush_right is 30 - 6
  // - 1 = 23.
  const int centre = (window.left + window.right) / 2 - length / 2;
  const int flush_right = window.right - length - 1;
  // Any other placement starts two columns inside the top-left corner.
  TitlePosition at{window.top, window.left + 2};
  switch (window.placement) {
    case TITLE_TOP_CENTER: at.column = centre; break;
    case TITLE_TOP_RIGHT: at.column = flush_right; break;
    case TITLE_BOTTOM_CENTER: at = {window.bottom, centre}; break;
    case TITLE_BOTTOM_RIGHT: at = {window.bottom, flush_right}; break;
    default: break;
  }
  return at;
}

int draw_title() {
  // Returns -2 with no active window, -1 when it has no title, and 0 otherwise. The title is drawn
  // in the frame attribute.
  if (active_window == nullptr) return -2;
  const TextWindow& window = *active_window;
  if (window.placement == TITLE_NONE) return -1;
  const TitlePosition at = title_position(window);
  vid_goto(at.row, at.column, screen_cursor);
  vid_set_attr(window.frame_attr, screen_cursor);
  vid_puts(window.title, screen_cursor);
  return 0;
}

void save_screen_context(ScreenContext& context) {
  // The BIOS position is always saved; the window fields are filled only when a window is active
  // and are otherwise left as they were.
  context.bios_column = cursor_column();
  context.bios_row = cursor_row();
  context.window = active_window;
  if (active_window != nullptr) {
    context.cursor = win_get_cursor(*active_window);
    context.column = static_cast<int8_t>(context.cursor & 0xFF);
    context.row = static_cast<uint16_t>(context.cursor >> 8);
  }
}

void restore_screen_context(const ScreenContext& context) {
  if (context.window != nullptr) {
    // win_goto records the window's cursor, and win_select then makes the window active and places
    // the hardware cursor. If the window is no longer open, win_select leaves active_window
    // unchanged.
    win_goto(context.window, context.row, context.column);
    win_select(context.window);
  } else {
    // With no saved window, only the BIOS cursor is put back, on page 0; active_window is left as
    // it is.
    set_cursor_pos(context.bios_row, context.bios_column, 0);
  }
}
