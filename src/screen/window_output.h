#pragma once
// Text output into windows. On-screen output goes to the active window at its
// cursor, wrapping at the right edge and scrolling the interior past the last
// line; off-screen output goes to any window's content buffer, which shows
// when the window opens or on win_refresh.
//
// Characters: 0 writes nothing; 8 moves the cursor one column back without
// erasing (from column 0 to the end of the line above); 9 writes eight
// blanks; 10 starts the next line, scrolling on the last one; every other
// byte, 13 included, is a code page 437 glyph.
#include <cstdint>

#include "screen/window.h"

// Writes into the active window in its text attribute. Returns 0, or -1 with
// no active window.
int win_putc(uint8_t character);
// As win_putc, in the given attribute (a scroll still blanks in the window's
// text attribute).
int win_putc_color(uint16_t attribute, uint8_t character);
// Formats into a 200-byte buffer and writes the result with win_putc. Returns
// 0, or -1 with no active window (nothing is formatted then).
int win_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int win_printf_color(uint16_t attribute, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes into the window's content buffer in the given attribute, at the
// window's cursor; neither the screen nor the hardware cursor changes. Works
// on any created window, open or closed, active or not. A scroll blanks the
// new last row in the given attribute.
void win_buf_putc(TextWindow& window, uint16_t attribute, uint8_t character);
void win_printf_attr(TextWindow& window, uint16_t attribute, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Blanks the active window's interior on screen and homes its cursor; the
// content buffer is not touched. Returns 0, or -1 with no active window.
int win_clear();
// Scrolls the active window's interior on screen by one line or column and
// blanks what is uncovered; the window's cursor stays. Returns 0, -1 with no
// active window, -2 when the temporary buffer cannot be allocated.
enum ScrollDirection : uint8_t { SCROLL_UP = 0, SCROLL_DOWN = 1, SCROLL_LEFT = 2, SCROLL_RIGHT = 3 };
int win_scroll(int direction);
// BIOS scroll of a screen rectangle (direction 0 up, 1 down) by `lines`
// lines, 0 blanking all of it; new lines in `attribute`.
void bios_scroll(int top, int left, int bottom, int right, int lines, int direction, uint16_t attribute);
