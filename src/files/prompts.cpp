/*
 * Shows the two prompts by which a file command gets its file, and the two beep-and-box errors for
 * an empty directory or a bad name. Both prompts build the same window through
 * create_prompt_window and edit work_dir or chosen_file in place. Each keeps a copy of the text's
 * earlier value and hands it to upper_case_name_field afterwards. When the window cannot be
 * created, the prompt sets cancel_flag instead of editing, and the text still goes through the
 * upper-casing step.
 */
#include "files/prompts.h"

#include <string>

#include "platform/pc/fixed_text.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/popup_guard.h"
#include "screen/scoped_window.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "state/file_texts.h"
#include "state/help_page_ids.h"
#include "state/text_sizes.h"
#include "ui/line_editor.h"
#include "ui/message_box.h"

namespace {

// Any mode other than E, D or B gives nullptr, which leaves the window without a title.
const char* directory_title(char mode) {
  switch (mode) {
    case 'E': return "Where is the file to encrypt?";
    case 'D': return "Where is the file to decrypt?";
    case 'B': return "Where is the file for statistics?";
    default: return nullptr;
  }
}

// The prompt window of both prompts: rows 9 to 15 across the screen, with
// its two lines of text ready in its content; opened by the caller.
bool create_prompt_window(ScopedWindow& window, const char* title, const char* first_line, const char* question) {
  const uint16_t text_attr = make_attribute(live_config.alternate_bg, live_config.main_text);
  const uint16_t frame_attr = make_attribute(live_config.alternate_bg, live_config.border_text);
  if (!window.create(WINDOW_PLAIN, 9, 0, 15, 79, text_attr, FRAME_DOUBLE, frame_attr)) return false;
  if (title != nullptr) {
    // The title sits between the frame's title marks, with a blank on each side.
    const std::string framed = std::string{TITLE_OPEN, ' '} + title + std::string{' ', TITLE_CLOSE};
    win_set_title(window.get(), TITLE_TOP_LEFT, framed);
  }
  win_printf_attr(window.get(), text_attr, "%s", first_line);
  win_printf_attr(window.get(), text_attr, "%s", question);
  return true;
}

uint16_t edit_name_field(PathText& text) {
  return edit_field(text, file_name_chars, kFileNameFieldWidth, 0, keycode::enter, keycode::enter, keycode::enter);
}

}  // namespace

uint16_t ask_directory(char mode) {
  const PopupGuard guard{kHelpDirectoryPrompt, kHelpDirectoryListing};
  PathText proposed;
  copy_text(proposed, work_dir);
  ScopedWindow window;
  // Stays Esc when the window cannot be created, so the caller sees the command as cancelled.
  uint16_t key = keycode::esc;
  if (create_prompt_window(window, directory_title(mode),
                           "\n  Change the directory or press enter to use the default.  Use F1 for Help!",
                           "\n\n  Working file directory? ")) {
    win_open(window.get());
    cursor_normal();
    show_cursor(1);
    key = edit_name_field(work_dir);
  } else {
    // Without its window the prompt cannot ask: the command ends as after Esc.
    cancel_flag = 1;
  }
  // Runs on every path, also after Esc or a failed window, together with the text as it stood
  // before editing.
  upper_case_name_field(work_dir, proposed);
  return key;
}

void ask_file_name() {
  const PopupGuard guard{kHelpTypeName};
  PathText proposed;
  copy_text(proposed, chosen_file);
  ScopedWindow window;
  if (create_prompt_window(window, "What file would you like to use?",
                           "\n  Change the filename or press enter to use the default.  Use F1 for Help!",
                           "\n\n  Name of file to modify? ")) {
    win_open(window.get());
    cursor_normal();
    show_cursor(1);
    edit_name_field(chosen_file);
  } else {
    cancel_flag = 1;
  }
  // Spaces are trimmed before the upper-casing, which also gets the name as it was before editing.
  trim_spaces(chosen_file);
  upper_case_name_field(chosen_file, proposed);
}

uint16_t show_no_files(const char* pattern) {
  beep_error();
  // A null pattern prints as nothing after the colon.
  const std::string first = std::string("Couldn't find any files in: ") + (pattern != nullptr ? pattern : "");
  return show_name_box("No Files", kHelpNoFiles, first.c_str(),
                       "Please double check the directory name and try again if it is in error.");
}

uint16_t show_bad_file_name(const char* name) {
  beep_error();
  const std::string first = std::string("Couldn't find: ") + (name != nullptr ? name : "");
  return show_name_box("Error With File Name", kHelpBadFileName, first.c_str(),
                       "Please double check the file name and try again if it is in error.");
}
