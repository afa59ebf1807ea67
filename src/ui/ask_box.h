#pragma once
// Question boxes: a framed pop-up centred on the screen that shows a title and
// a few lines of text and collects one answer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "state/help_location.h"

// A box's description, an array of texts:
//   [0] the title;
//   [1] kinds 'C' and 'S': the characters allowed in the answer field (empty:
//       any); other kinds but 'A' and 'Y': the answer keys (empty: any key);
//   [2] the number of text lines n, in decimal ("6");
//   [3 .. n+2] the lines, one per row.
// Missing or null entries read as empty texts; a count beyond the array or
// beyond what fits on the screen is cut down to the lines that exist and fit.
using BoxText = std::span<const char* const>;

// The box's answer field never holds more than this many characters.
inline constexpr std::size_t BOX_ANSWER_MAX = 99;

struct TextWindow;

// Waits for the answer to a question whose text ends in "(Y/N)? " at the
// window's cursor: the next key, upper-cased (F1 opens help), or Y or N for
// a click on the question's Y or N. Every other click is passed over.
uint16_t read_yes_no_input(const TextWindow& window);

// Shows the box and returns its answer:
//   'A'  any key, after " Press any key to continue ... "  -> the key's code
//   'Y'  Y or N (either case), or a click on the Y or the N -> 89, 78 or 27
//   'C'  one character typed into a one-character field    -> its code, 0 when
//        left empty, or 27; `answer` proposes and receives it
//   'S'  a line of `answer_len` characters into `answer`   -> 0 or 27
//   any other letter: one of the answer keys of entry 1     -> the key or 27
// `top_row` 25 (or any row outside 0-22) centres the box vertically.
// `color_set` 1 puts the box on the secondary background (errors and
// warnings), any other value on the alternate background. The screen, the
// cursor and the help location are left as they were found. On Esc `answer`
// is unchanged; the typed answer never runs past the `answer` buffer.
uint16_t ask_box(char box_kind, int16_t top_row, BoxText box_text, const HelpLocation* help_list, int16_t color_set,
                 std::span<char> answer = {}, uint16_t answer_len = 0);
