// The orders of the directory table and the "Directory Sort" box.
#include <algorithm>
#include <array>
#include <cstring>

#include "files/dir_table.h"
#include "platform/pc/key_codes.h"
#include "state/help_location.h"
#include "state/help_page_ids.h"
#include "ui/ask_box.h"

// 'N', 'D' or 'F' for name, date or size. The direction is 'F' for ascending, and order_for treats
// any other value, here 'B', as descending.
char sort_key = 'N';
char sort_direction = 'F';

namespace {

int compare_bytes(const char* a, const char* b, std::size_t length) { return std::memcmp(a, b, length); }

// Year, month, day of "MM/DD/YY": the order in which dates compare.
std::array<char, 6> date_key(const DirEntry& entry) {
  // "03/15/91" becomes "910315", so comparing bytes orders by year, then month, then day.
  const char* d = entry.date_text;
  return {d[6], d[7], d[0], d[1], d[3], d[4]};
}

DirOrder order_for(char key, char direction) {
  const bool up = direction == 'F';
  switch (key) {
    case 'D': return up ? cmp_date_up : cmp_date_down;
    case 'F': return up ? cmp_size_up : cmp_size_down;
    default: return up ? cmp_name_up : cmp_name_down;
  }
}

}  // namespace

int cmp_name_up(const DirEntry& a, const DirEntry& b) {
  // strncmp compares as unsigned bytes, and a prefix sorts first.
  return std::strncmp(a.name, b.name, sizeof a.name);
}
int cmp_name_down(const DirEntry& a, const DirEntry& b) { return cmp_name_up(b, a); }

int cmp_date_up(const DirEntry& a, const DirEntry& b) {
  const auto ka = date_key(a), kb = date_key(b);
  return compare_bytes(ka.data(), kb.data(), ka.size());
}
int cmp_date_down(const DirEntry& a, const DirEntry& b) { return cmp_date_up(b, a); }

// Comparisons instead of subtraction keep the result at -1, 0 or 1 for unsigned sizes.
int cmp_size_up(const DirEntry& a, const DirEntry& b) { return (a.size_k > b.size_k) - (a.size_k < b.size_k); }
int cmp_size_down(const DirEntry& a, const DirEntry& b) { return cmp_size_up(b, a); }

void dir_sort(DirOrder order) {
  // A count outside the table's range is clamped, so the sort never reads past the end of the
  // entries.
  const int16_t count = std::clamp<int16_t>(dir_table.count, 0, kDirTableCapacity);
  // std::sort is not stable, so entries that compare equal may swap places.
  std::sort(dir_table.entries, dir_table.entries + count,
            [order](const DirEntry& a, const DirEntry& b) { return order(a, b) < 0; });
}

void dir_sort_menu() {
  // The 33rd character of the SDir line shows the direction.
  char direction_line[] = "SDir  - Direction toggle is now F ";
  static_assert(sizeof direction_line == 35);
  const char* const text[] = {
      "Directory Sort",
      "NnDdFfsS",
      "6",
      "Name  - Sort using the file's name",
      "Date  - Sort on last modified date",
      "Fsize - Sort on the file's size",
      direction_line,
      "",
      "Sort using (N,D,F, or S)? ",
  };
  const HelpLocation help{1, {kHelpDirectorySort}};
  for (;;) {
    // Rewritten on each pass, because S changes the direction and then reopens the box.
    direction_line[32] = sort_direction;
    char answer[2] = {sort_key, '\0'};
    const uint16_t key = ask_box('C', 25, text, &help, 1, answer);
    switch (key) {
      case 'N':
      case 'n':
      case 'D':
      case 'd':
      case 'F':
      case 'f':
        // Clearing bit 0x20 folds a lowercase ASCII letter to uppercase: 'd' (0x64) becomes 'D'
        // (0x44).
        sort_key = static_cast<char>(key & ~0x20);
        dir_sort(order_for(sort_key, sort_direction));
        return;
      case 'S':
      // This only toggles the direction; the table is resorted once a key letter is chosen.
      case 's': sort_direction = sort_direction == 'F' ? 'B' : 'F'; break;
      case keycode::esc: return;
      default: break;  // the field emptied: ask again
    }
  }
}
