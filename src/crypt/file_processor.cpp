#include "crypt/file_processor.h"

#include <cstring>
#include <string>

#include "crypt/cipher.h"
#include "crypt/file_transform.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/fixed_text.h"
#include "platform/pc/pc.h"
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
#include "state/options_texts.h"
#include "ui/line_editor.h"
#include "ui/message_box.h"

namespace {

constexpr uint16_t kProcessingHelp = 150;
constexpr uint16_t kOutputExistsHelp = 110;
constexpr uint16_t kSameNamesHelp = 320;
constexpr uint16_t kWriteFailedHelp = 330;

constexpr const char* kPressAnyKey = "\n\n Press any key to continue. ";

std::string framed_title(const char* title) {
  return std::string{TITLE_OPEN, ' '} + title + std::string{' ', TITLE_CLOSE};
}

// Two names of one file: the same text, or the same file on the disk reached
// by another spelling (case, alias, a link, a relative and a full path).
bool same_target(const char* a, const char* b) { return std::strcmp(a, b) == 0 || dos::same_file(a, b); }

// The key is a secret: the trace shows one '*' for each of its characters.
void mask_key(const char* key, char (&masked)[kKeyTextSize]) {
  const std::size_t length = ::strnlen(key, kKeyMaxLength);
  std::memset(masked, '*', length);
  masked[length] = '\0';
}

// "Unable to open" or "Unable to create": the report, a beep and a key.
void report_unable(const char* verb, const char* name) {
  win_printf("\n Unable to %s %s \n", verb, name);
  beep_error();
  win_printf("%s", kPressAnyKey);
  read_key();
}

// The trace of one block, on a cleared window: only the current block shows.
void print_block_trace(const BlockTrace& block, const char* source, const char* destination, const char* masked) {
  win_clear();
  win_printf("\n *** Block %llu ***", static_cast<unsigned long long>(block.number));
  win_printf("\n Source: %s", source);
  win_printf("\n Destination: %s", destination);
  win_printf("\n - reading source file");
  win_printf("\n - size of block read = %d", block.size);
  win_printf("\n - using key --> %s", masked);
  win_printf("\n - writing %d bytes to destination file", block.size);
}

bool ask_erase_or_rename(PathText& name, const char* source, uint16_t& last_key) {
  const PopupGuard guard{kOutputExistsHelp};
  ScopedWindow window;
  const uint16_t text_attr = make_attribute(live_config.secondary_bg, live_config.main_text);
  const uint16_t frame_attr = make_attribute(live_config.secondary_bg, live_config.border_text);
  if (!window.create(WINDOW_PLAIN, 9, 0, 15, 79, text_attr, FRAME_DOUBLE, frame_attr)) {
    last_key = keycode::esc;  // without its window the question cannot be asked
    return true;
  }
  win_set_title(window.get(), TITLE_TOP_LEFT, framed_title("Output file exists!"));
  win_open(window.get());
  show_cursor(1);

  win_printf("\n  OK to erase %s (Y/N)? ", name);
  last_key = read_key_upper();
  switch (last_key) {
    case keycode::esc:
      return true;
    case 'N': {
      win_printf("N");
      win_printf("\n\n  Change the filename or press enter to use the default.  Use F1 for Help!");
      win_printf("\n\n  New name of output file? ");
      PathText typed;
      copy_text(typed, name);
      last_key = edit_field(typed, file_name_chars, kFileNameFieldWidth, 0, keycode::enter, keycode::enter,
                            keycode::enter);
      if (last_key == keycode::esc) return false;
      trim_spaces(typed);
      to_upper(typed);
      if (source != nullptr && same_target(typed, source)) {
        // Erasing that name would erase the file being read.
        show_same_names(typed);
        return false;
      }
      copy_text(name, typed);
      return false;
    }
    case 'Y':
      win_printf("Y");
      dos::delete_file(name);
      return true;
    default:
      beep_error();
      return false;
  }
}

}  // namespace

void show_block_trace(const BlockTrace& block, const char* source, const char* destination, const char* key) {
  char masked[kKeyTextSize];
  mask_key(key, masked);
  print_block_trace(block, source, destination, masked);
}

int confirm_overwrite(PathText& destination, const char* source) {
  uint16_t last_key = 0;
  bool finished = false;
  while (!finished && file_exists(destination) != 0) finished = ask_erase_or_rename(destination, source, last_key);
  return last_key == keycode::esc ? 0 : 1;
}

uint16_t show_same_names(const char* name) {
  const std::string first = std::string("File Name: ") + name;
  beep_error();
  return show_name_box("Identical File Names", kSameNamesHelp, first.c_str(),
                       "Error!  Both the input and output files can't have the same name!");
}

uint16_t show_write_failed(const char* name) {
  const std::string first = std::string("File Name: ") + name;
  beep_error();
  return show_name_box("Couldn't Write File", kWriteFailedHelp, first.c_str(),
                       "Error!  Could not write the output file.  Please recheck system!");
}

uint16_t show_read_failed(const char* name) {
  const std::string first = std::string("File Name: ") + name;
  beep_error();
  return show_name_box("Couldn't Read File", kWriteFailedHelp, first.c_str(),
                       "Error!  Could not read the input file.  Please recheck system!");
}

void process_file(PathText& source, PathText& destination, const char* key, uint8_t method) {
  to_upper(source);
  trim_spaces(source);
  to_upper(destination);
  trim_spaces(destination);
  if (same_target(source, destination)) {
    show_same_names(source);
    return;
  }

  const PopupGuard guard{kProcessingHelp};
  ScopedWindow window;
  const uint16_t text_attr = make_attribute(live_config.alternate_bg, live_config.main_text);
  const uint16_t frame_attr = make_attribute(live_config.alternate_bg, live_config.border_text);
  if (!window.create(WINDOW_PLAIN, 7, 10, 17, 70, text_attr, FRAME_DOUBLE, frame_attr)) {
    beep_error();
    return;
  }
  win_set_title(window.get(), TITLE_TOP_CENTER, framed_title("Processing Files"));
  win_open(window.get());
  show_cursor(1);

  dos::File input = dos::File::open(source, dos::Access::read);
  if (!input) {
    report_unable("open", source);
    return;
  }
  dos::File output;
  if (confirm_overwrite(destination, source) == 1) output = dos::File::create(destination);
  if (!output) {
    input.close();
    report_unable("create", destination);
    return;
  }

  char masked[kKeyTextSize];
  mask_key(key, masked);
  const TransformSettings settings{key, static_cast<CipherMethod>(method), work_mode};
  const TransformResult result = transform_file(input, output, settings, [&](const BlockTrace& block) {
    // The screen goes out at most about 30 times a second, and each block's
    // trace clears the one before: only a trace that will be seen is drawn,
    // the first, the last (it is never full) and one each time the screen is due.
    if (block.number == 1 || block.size < kCipherBlockBytes || pc::output_due())
      print_block_trace(block, source, destination, masked);
  });
  input.close();
  // A close that reports lost data is a failed write as well.
  const bool closed = output.close();

  if (result.status == TransformStatus::done && closed) {
    win_printf("%s", kPressAnyKey);
    read_key();
    return;
  }
  // No partial output stays behind.
  dos::delete_file(destination);
  if (result.status == TransformStatus::read_failed)
    show_read_failed(source);
  else
    show_write_failed(destination);
}
