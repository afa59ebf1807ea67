#pragma once
// The text window manager: framed, optionally titled rectangles of the 80 x 25
// screen that save what they cover when they open and put it back when they
// close, animate their opening, and keep an off-screen picture of their
// interior (the content buffer).
//
// Coordinates are 8-bit signed, as the record keeps them; wider arguments are
// cut to 8 bits (so 255 means -1).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Marks a record as a created window, from win_create until win_destroy.
inline constexpr uint16_t VALID_WINDOW = 0x1234;

// How a window opens. Other values open it without drawing anything.
enum WindowStyle : uint8_t {
  WINDOW_EXPLODE = 0,    // the frame grows from the centre
  WINDOW_ROLL_DOWN = 1,  // the window unrolls from its top line
  WINDOW_PLAIN = 2,      // drawn at once
};

// Where the title goes. 1, 4 and any other value put it at the top, left + 2.
enum TitlePlacement : uint8_t {
  TITLE_NONE = 0,
  TITLE_TOP_LEFT = 1,
  TITLE_TOP_CENTER = 2,
  TITLE_TOP_RIGHT = 3,
  TITLE_BOTTOM_CENTER = 5,
  TITLE_BOTTOM_RIGHT = 6,
};

// Window states.
inline constexpr uint8_t WINDOW_CLOSED = 1;  // created, or closed again
inline constexpr uint8_t WINDOW_OPEN = 2;

// Frame characters (code page 437): top-left, top-right, bottom-left,
// bottom-right corners, horizontal line, vertical line.
inline constexpr std::string_view FRAME_DOUBLE = "\xC9\xBB\xC8\xBC\xCD\xBA";
// Pull-down lists hanging from the menu bar: T-junctions on top.
inline constexpr std::string_view FRAME_PULLDOWN = "\xCB\xCB\xC8\xBC\xCD\xBA";
// A panel joining the window above and the one below.
inline constexpr std::string_view FRAME_PANEL = "\xCC\xB9\xCC\xB9\xCD\xBA";
// The full-screen backdrop: no visible frame.
inline constexpr std::string_view FRAME_NONE = "      ";

// Titles are framed by these characters with a blank inside each.
inline constexpr char TITLE_OPEN = '\x10';
inline constexpr char TITLE_CLOSE = '\x11';

// One window, held in the caller's storage; the manager owns the buffers and
// the title copy. A record not made by win_create has a mark other than
// VALID_WINDOW and is not a window.
struct TextWindow {
  uint8_t state = 0;               // WINDOW_CLOSED or WINDOW_OPEN
  uint8_t style = 0;               // WindowStyle
  std::string title;               // meaningful only while placement is not 0
  uint8_t placement = TITLE_NONE;  // TitlePlacement
  int8_t top = 0;                  // screen rows and columns of the frame lines
  int8_t left = 0;
  int8_t bottom = 0;
  int8_t right = 0;
  char frame[7] = {};       // six frame characters and a NUL
  uint16_t frame_attr = 0;  // frame and title (low 8 bits)
  uint16_t text_attr = 0;   // blank interior and plain text (low 8 bits)
  int8_t cursor_row = 0;    // 0-based, inside the interior
  int8_t cursor_column = 0;
  std::vector<uint16_t> content;  // the interior's own picture, row after row
  std::vector<uint16_t> saved;    // the cells the open window covers, frame included
  uint16_t mark = 0;              // VALID_WINDOW while the record is a window
};

// Where the screen's focus was, saved around a pop-up.
struct ScreenContext {
  TextWindow* window = nullptr;  // the active window, or none
  uint16_t cursor = 0;           // its cursor as row << 8 | column
  int16_t column = 0;
  uint16_t row = 0;
  uint8_t bios_column = 0;  // BIOS cursor on page 0
  uint8_t bios_row = 0;
};

// The window that on-screen output and the hardware cursor belong to; always
// an open window, or none.
extern TextWindow* active_window;
// Successful creations minus destructions.
extern uint16_t window_count;

// Interior size of a window.
inline int window_height(const TextWindow& window) { return window.bottom - window.top - 1; }
inline int window_width(const TextWindow& window) { return window.right - window.left - 1; }

// Makes the record a closed window with a blank content buffer. Returns 0, or
// -2 when a buffer cannot be allocated (the record is then not a window).
// The first window of the run, or the first after all were destroyed, checks
// the video mode.
int win_create(TextWindow& window, uint8_t style, int top, int left, int bottom, int right, uint16_t text_attr,
               std::string_view frame, uint16_t frame_attr);
// Releases the buffers and the title; the screen is not touched. Expects a
// closed window; a record that is not a window is ignored.
void win_destroy(TextWindow& window);
// Saves the covered cells, draws the window by its style and makes it active.
// Returns the window; for a window already open (or a record that is not a
// window) nothing changes and the active window is returned.
TextWindow* win_open(TextWindow& window);
// Puts back the covered cells. The window stops being active; no other window
// becomes active by itself.
void win_close(TextWindow& window);
// Makes an open window active and moves the hardware cursor to its cursor.
// Returns the active window (unchanged for none or a window not open).
TextWindow* win_select(TextWindow* window);
// Moves the window's cursor, clamped into the interior; the hardware cursor
// follows when the window is active.
void win_goto(TextWindow* window, int row, int column);
// The window's cursor as row << 8 | column.
uint16_t win_get_cursor(const TextWindow& window);
// Sets (or replaces) the title; an active window shows it at once. Returns 0,
// -1 for a record that is not a window, -2 when the copy cannot be allocated
// (the window then has no title).
int win_set_title(TextWindow& window, uint8_t placement, std::string_view title);
// Shows the active window's content buffer. Returns 0, or -1 with no active window.
int win_refresh();
// Draws a frame outline; the interior is not touched.
void draw_frame(int top, int left, int bottom, int right, std::string_view frame, uint16_t attribute);
// Draws the active window's title. Returns 0, -1 when it has no title, -2
// with no active window.
int draw_title();
// Where a window's title starts on the screen, by its placement.
struct TitlePosition {
  int row;
  int column;
};
TitlePosition title_position(const TextWindow& window);
void save_screen_context(ScreenContext& context);
// Gives the saved window back its focus and cursor when it is still open;
// with no saved window, puts the BIOS cursor back.
void restore_screen_context(const ScreenContext& context);
