#pragma once
// The one-line text editor that every text field of the program uses.
#include <cstddef>
#include <cstdint>
#include <span>

// The editor's working text holds at most this many characters; a longer
// width or initial text is cut to it.
inline constexpr std::size_t EDIT_MAX_LENGTH = 103;

// Edits `text` in place at the active window's cursor.
//
// `allowed` lists the characters that may be typed (empty or null: every
// character the editor accepts, codes 32-126 and 176-238); a set that holds
// '\' but not '/' (the file-name fields) takes a typed '/' as '\'. `width` is the
// field width and maximum length; a longer initial text widens the field.
// `start` 1 puts the cursor on the first character, any other value behind
// the last. Enter, Esc and the three exit keys end the edit; a caller that
// wants no extra keys passes 13 for each.
//
// Returns the key that ended the edit. Unless it is Esc (27) the edited text
// has been copied back into `text`; on Esc `text` is unchanged and
// cancel_flag is 1. The text never grows beyond the buffer it lives in, so a
// width larger than the buffer shrinks to what the buffer can hold.
uint16_t edit_field(std::span<char> text, const char* allowed, uint16_t width, uint16_t start, uint16_t exit1,
                    uint16_t exit2, uint16_t exit3);
