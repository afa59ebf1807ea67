#include "ui/message_box.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "state/help_location.h"
#include "ui/ask_box.h"

namespace {

// A box line leaves room for the frame, a blank margin on each side and the
// box's own lead blank.
constexpr std::size_t kLineWidth = 74;
// The first line of a name of 99 characters behind its label takes two rows;
// four leave room for anything a caller hands in.
constexpr std::size_t kMaxFirstRows = 4;
// A note of a few lines, one of them a name of a full host path.
constexpr std::size_t kMaxNoteRows = 8;

}  // namespace

uint16_t show_name_box(const char* title, uint16_t help_id, const char* first_line, const char* second_line,
                       const char* note) {
  const std::string first = first_line != nullptr ? first_line : "";
  std::array<std::string, kMaxFirstRows> rows;
  std::size_t row_count = 0;
  for (std::size_t at = 0; row_count < kMaxFirstRows && (at < first.size() || row_count == 0); at += kLineWidth)
    rows[row_count++] = first.substr(at, kLineWidth);
  std::array<std::string, kMaxNoteRows> note_rows;
  std::size_t note_count = 0;
  if (note != nullptr) {
    const std::string text = note;
    for (std::size_t start = 0; start <= text.size() && note_count < kMaxNoteRows;) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      for (std::size_t at = start; note_count < kMaxNoteRows && (at < end || at == start); at += kLineWidth)
        note_rows[note_count++] = text.substr(at, std::min(kLineWidth, end - at));
      start = end + 1;
    }
  }

  std::array<const char*, 3 + kMaxFirstRows + 1 + kMaxNoteRows> text{};
  const std::string count = std::to_string(row_count + 1 + note_count);
  text[0] = title;
  text[1] = "";
  text[2] = count.c_str();
  for (std::size_t k = 0; k < row_count; ++k) text[3 + k] = rows[k].c_str();
  text[3 + row_count] = second_line;
  for (std::size_t k = 0; k < note_count; ++k) text[4 + row_count + k] = note_rows[k].c_str();
  const HelpLocation help{1, {help_id}};
  return ask_box('A', 25, BoxText(text.data(), 4 + row_count + note_count), &help, 1);
}
