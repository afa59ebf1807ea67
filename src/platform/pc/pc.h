#pragma once
// The substitute PC: the BIOS video, keyboard, clock and equipment services,
// the speaker ports, text video memory and the DOS process services, with the
// observable behaviour the program relies on. Everything reaches the outside
// world through the attached Backend.
#include <cstdint>

#include "platform/pc/backend.h"
#include "platform/pc/input_event.h"
#include "platform/pc/video_frame.h"

namespace pc {

// Attaches a backend and puts the machine in its power-on state: video
// memory blank (light gray on black), video mode 3 or 7 as the display
// allows, cursor at (0, 0) with the underline shape, speaker off.
void attach(Backend& backend);
Backend& backend();
bool attached();

// ---- Text video memory (segments B800h and B000h) ----
inline constexpr uint16_t kColorSegment = 0xB800;
inline constexpr uint16_t kMonoSegment = 0xB000;
inline constexpr uint16_t kColorStatusPort = 0x3DA;
inline constexpr uint16_t kMonoStatusPort = 0x3BA;
// Video memory holds more than the visible 2000 cells, as on the adapter:
// a write past the screen lands in memory that is never shown.
inline constexpr uint32_t kVideoMemoryCells = 8192;

uint16_t peek_cell(uint16_t segment, uint32_t byte_offset);
void poke_cell(uint16_t segment, uint32_t byte_offset, uint16_t cell);

// ---- Video BIOS, interrupt 10h ----
struct VideoModeInfo {
  uint8_t mode;
  uint8_t columns;
};
VideoModeInfo bios_get_video_mode();                     // service 0Fh
void bios_set_video_mode(uint8_t mode);                  // service 00h; clears the screen
void bios_set_cursor_shape(uint8_t start, uint8_t end);  // service 01h (start = CH, bit 5 hides)
struct CursorInfo {
  uint8_t row;
  uint8_t column;
  uint8_t start;  // CH
  uint8_t end;    // CL
};
CursorInfo bios_read_cursor(uint8_t page);                            // service 03h
void bios_set_cursor_pos(uint8_t row, uint8_t column, uint8_t page);  // service 02h
void bios_select_page(uint8_t page);                                  // service 05h
// Services 06h (direction 0, up) and 07h (direction 1, down): scrolls the
// rectangle by `lines` (0 blanks it all), new lines in `attribute`.
void bios_scroll(uint8_t direction, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                 uint8_t right);
uint16_t bios_equipment_word();  // interrupt 11h

// ---- Keyboard BIOS, interrupt 16h ----
// Service 00h: waits for the next key code. The screen is presented first.
uint16_t bios_keyboard_read();
// Service 01h: whether a key waits; the key stays in the buffer.
bool bios_keyboard_ready();
// Takes the first waiting key code equal to `code` out of the buffer, and
// tells whether there was one; the keys before and after it stay, in order,
// for whoever reads next. Never waits.
bool bios_keyboard_take(uint16_t code);
// The mouse beside the keyboard: waits for the next key or mouse event, in
// the order they came. The screen is presented first. The two services above
// pass over mouse events, so a screen that reads keys never sees one.
InputEvent read_input();

// ---- Clock, interrupt 1Ah ----
inline constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
uint32_t bios_tick_count();
// Presents the screen and sleeps until the tick count has moved on.
void wait_next_tick();

// ---- Ports: timer channel 2, speaker gate, CRT status ----
void port_out(uint16_t port, uint8_t value);
uint8_t port_in(uint16_t port);

// ---- Presentation pacing ----
// Shows video memory now.
void present();
// Whether output written now would be presented at once: the screen goes out
// at most about 30 times a second while the program writes without waiting,
// so what is drawn and overwritten in between is never seen.
bool output_due();
// While one lives, what is written to video memory is not presented on its
// own: a picture drawn in several steps (a window cleared, then its lines)
// goes out whole when the last one goes, never half-drawn.
class DrawAtOnce {
 public:
  DrawAtOnce();
  ~DrawAtOnce();
  DrawAtOnce(const DrawAtOnce&) = delete;
  DrawAtOnce& operator=(const DrawAtOnce&) = delete;
};
// One step of an animation: present, then hold the picture for a short
// frame time so that the effect is seen.
void frame_step();

// ---- Monochrome display ----
// On a monochrome display, the background that marks a selection (the
// highlight bars, the answer fields): cells on it are shown in reverse video
// and no others are, whatever colour numbers the program writes. Nothing
// (the default) keeps the adapter's own rule, which reverses background 7.
void set_monochrome_highlight(int background);
void clear_monochrome_highlight();

// ---- DOS process services, interrupt 21h ----
uint8_t dos_major_version();
uint8_t dos_minor_version();
// Function 48h with BX = FFFFh: fails and reports the largest free block in paragraphs.
uint16_t dos_largest_free_block();
// Ctrl+C and Ctrl+Break no longer stop the program.
void dos_ignore_break();

// Interrupt 24h. The handler receives the device/error words and answers
// with an action (0 = Ignore).
using CriticalErrorHandler = uint8_t (*)(uint16_t device_word, uint16_t error_code);
CriticalErrorHandler dos_get_critical_vector();
void dos_set_critical_vector(CriticalErrorHandler handler);
// The vector is only kept, so the program can install its handler and put the
// previous one back: host I/O errors never call it, the failing call simply
// fails (what an Ignore answer leads to). The default handler, like DOS's own,
// answers Fail (3).
uint8_t dos_default_critical_handler(uint16_t device_word, uint16_t error_code);

}  // namespace pc
