#include "files/dir_browser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/dir_table.h"
#include "files/wipe.h"
#include "platform/dos/typed_names.h"
#include "platform/pc/fixed_text.h"
#include "screen/cursor.h"
#include "screen/host_name.h"
#include "screen/keyboard.h"
#include "screen/popup_guard.h"
#include "screen/scoped_window.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_hit.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "state/file_texts.h"
#include "state/help_page_ids.h"

namespace {

constexpr int kLineWidth = 34;
// The panel's texts run to column 77 of the list window's interior.
constexpr int kPanelWidth = 77;
// The heading's title stays inside its 80-column top frame line.
constexpr std::size_t kMaxTitleLength = 76;
// The host name on the list window's bottom line keeps a few frame
// characters at each end.
constexpr std::size_t kHostNameRoom = 68;

constexpr const char* kExtensions[kListPageRows] = {
    ".DOC  Document -- ASCII text for viewing",    ".TXT  Text -- Text files are also ASCII",
    ".EXE  Executable -- Must be run not viewed",  ".COM  Command -- Like executable files",
    ".SYS  System -- Typically device drivers",    ".BAK  Backup -- Backup file programs create",
    ".ARC  Archive -- Logical groups of files",    ".BAT  Batch -- ASCII DOS run/batch files",
    ".BAS  BASIC -- BASIC program source file",    ".OBJ  Object -- Intermediate file for comp",
    ".OVR  Overlay -- Execution pgm swap file",    ".HLP  Help -- For additional program info",
    ".LIB  Library -- Used by compilers",          ".$$$  Temporary -- Intermediate pgm file",
    ".ENC  Encrypted -- Encrypted/protected file",
};

// " Directory of <pattern> with <n> file(s) ", framed; a pattern too long for
// the frame line loses its start, since its end names the directory.
std::string heading_title(int count) {
  const std::string tail = " with " + std::to_string(count) + " file(s) ";
  const std::string head = " Directory of ";
  std::string pattern = search_pattern;
  const std::size_t room = kMaxTitleLength - 2 - head.size() - tail.size();
  if (pattern.size() > room) pattern = "..." + pattern.substr(pattern.size() - (room - 3));
  return TITLE_OPEN + head + pattern + tail + TITLE_CLOSE;
}

// Said on the key-help window's bottom line when the directory holds more
// files than the table keeps.
std::string cut_note(int count) {
  return std::string{TITLE_OPEN} + " Only " + std::to_string(count) + " of the " + std::to_string(dir_files_found) +
         " files in this directory are listed " + TITLE_CLOSE;
}

struct BrowserWindows {
  ScopedWindow heading;
  ScopedWindow keys;
  ScopedWindow list;
};

bool open_windows(BrowserWindows& w, int count) {
  const uint16_t text_attr = make_attribute(live_config.alternate_bg, live_config.main_text);
  const uint16_t frame_attr = make_attribute(live_config.alternate_bg, live_config.border_text);
  const uint16_t key_attr = make_attribute(live_config.alternate_bg, live_config.secondary_text);
  if (!w.heading.create(WINDOW_PLAIN, 0, 0, 4, 79, text_attr, FRAME_DOUBLE, frame_attr) ||
      !w.keys.create(WINDOW_PLAIN, 20, 0, 24, 79, text_attr, FRAME_DOUBLE, frame_attr) ||
      !w.list.create(WINDOW_PLAIN, 4, 0, 20, 79, text_attr, FRAME_PANEL, frame_attr))
    return false;

  TextWindow& heading = w.heading.get();
  win_set_title(heading, TITLE_TOP_CENTER, heading_title(count));
  win_printf_attr(heading, text_attr, "                  Date     File     Information on common file extensions.\n");
  win_printf_attr(heading, text_attr,
                  "  Name of File  MM/DD/YY   Size   .EXT  A quick description of common useage.\n");
  const std::string ruler = "  " + std::string(12, '\x16') + "  " + std::string(8, '\x16') + "  " +
                            std::string(6, '\x16') + "  " + std::string(43, '\x16');
  win_printf_attr(heading, text_attr, "%s", ruler.c_str());

  TextWindow& keys = w.keys.get();
  win_printf_attr(keys, text_attr, " Use the up arrow, down arrow, PgDn, PgUp, Home, End, ^Home, and ^End keys");
  win_printf_attr(keys, text_attr, "\n to move around within the directory. Use F1 to obtain more information.");
  win_printf_attr(keys, key_attr, "\n        D -> Dir sort         W -> Wipe file (secure file delete)");
  if (dir_files_found > count) win_set_title(keys, TITLE_BOTTOM_CENTER, cut_note(count));

  TextWindow& list = w.list.get();
  for (int row = 0; row < kListPageRows; ++row) {
    win_printf_attr(list, text_attr, "%*s%-*s", kLineWidth, "", kPanelWidth - kLineWidth, kExtensions[row]);
    if (row + 1 < kListPageRows) win_printf_attr(list, text_attr, "\n");
  }

  win_open(heading);
  win_open(keys);
  win_open(list);
  return true;
}

// One list line of 34 characters at its row: the entry plain or under the
// bar, or blanks past the last entry.
void draw_line(TextWindow& list, int row, int index, int count, bool selected) {
  win_goto(&list, row, 0);
  if (index >= count) {
    win_printf("%*s", kLineWidth, "");
    return;
  }
  const DirEntry& entry = dir_table.entries[index];
  char size[7];
  format_size_column(entry.size_k, size);
  if (selected) {
    const uint16_t bar = make_attribute(live_config.secondary_bg, live_config.main_text);
    win_printf_color(bar, " %c%-12s  %8s  %s%c ", TITLE_OPEN, entry.name, entry.date_text, size, TITLE_CLOSE);
  } else {
    win_printf("  %-12s  %8s  %s  ", entry.name, entry.date_text, size);
  }
}

// What is on screen, so that a move of the bar alone rewrites two lines.
struct Drawn {
  int top = -1;  // none yet: the first pass draws the whole page
  int bar_row = 0;
  int bar_index = 0;
};

void draw_list(TextWindow& list, const ListPosition& at, int count, Drawn& drawn) {
  if (at.top != drawn.top) {
    for (int row = 0; row < kListPageRows; ++row) draw_line(list, row, at.top + row, count, row == at.row);
    drawn.top = at.top;
  } else {
    draw_line(list, drawn.bar_row, drawn.bar_index, count, false);
    draw_line(list, at.row, at.top + at.row, count, true);
  }
  drawn.bar_row = at.row;
  drawn.bar_index = at.top + at.row;
}

// The host name of the entry under the bar, on the list window's bottom
// line; a wiped entry has none.
void show_host_name(TextWindow& list, const DirEntry& entry) {
  const dos::HostFile* file = listed_file(entry);
  win_host_name_title(list, TITLE_BOTTOM_CENTER, kHostNameListing, file != nullptr ? file->name : std::string(),
                      kHostNameRoom);
}

// The list row whose entry line is under a mouse event, or -1.
int list_row_at(const TextWindow& list, const pc::MouseEvent& event) {
  const auto cell = win_interior_cell(list, event);
  return cell && cell->column < kLineWidth ? cell->row : -1;
}

void wipe_selected(DirEntry& entry) {
  PathText path;
  copy_text(path, work_dir);
  path_join(path, entry.name);
  // The file the entry was listed for, whatever its name reaches by now.
  const dos::HostFile* file = listed_file(entry);
  if ((file != nullptr ? wipe_with_confirmation(path, *file) : wipe_with_confirmation(path)) == 0) return;
  copy_text(entry.name, "  Deleted");
  copy_text(entry.date_text, "--------");
  entry.size_k = 0;
}

}  // namespace

int16_t dir_browse(int16_t count) {
  const PopupGuard guard{kHelpDirectoryBrowser};
  show_cursor(0);  // the bar shows where the user is
  // Only entries the table holds can be shown, and at least one.
  const int n = std::clamp<int>(std::min<int>(count, dir_table.count), 1, kDirTableCapacity);
  BrowserWindows windows;
  if (!open_windows(windows, count)) {
    cancel_flag = 1;  // without its windows the listing cannot show: as after Esc
    return 0;
  }
  TextWindow& list = windows.list.get();

  const HostNameSlot name_slot{kHostNameListing};
  ListPosition at;
  Drawn drawn;
  for (;;) {
    win_select(&list);
    draw_list(list, at, n, drawn);
    show_host_name(list, dir_table.entries[at.top + at.row]);
    const pc::InputEvent input = read_input_upper();
    const uint16_t key = input.is_mouse ? mouse_in_list(at, input.mouse, list_row_at(list, input.mouse), n) : input.key;
    if ((input.is_mouse && key == 0) || move_in_list(at, key, n)) continue;
    const int selected = at.top + at.row;
    switch (key) {
      case 'D':
        dir_sort_menu();
        at = ListPosition{};
        drawn = Drawn{};
        break;
      case 'W': wipe_selected(dir_table.entries[selected]); break;
      case keycode::enter:
        copy_text(chosen_file, work_dir);
        path_join(chosen_file, dir_table.entries[selected].name);
        // The name is the listing's now, whatever was typed under that text before.
        dos::forget_typed_name(chosen_file);
        return static_cast<int16_t>(selected);
      case keycode::esc: cancel_flag = 1; return 0;
      default: beep_error(); break;
    }
  }
}
