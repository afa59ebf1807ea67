#include "crypt/file_processor.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "crypt/cipher.h"
#include "crypt/decrypt_check.h"
#include "crypt/file_transform.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/host/host_files.h"
#include "platform/host/output_target.h"
#include "platform/host/temporary_output.h"
#include "platform/pc/fixed_text.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/popup_guard.h"
#include "screen/scoped_window.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "screen/watched_work.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "state/file_texts.h"
#include "state/help_page_ids.h"
#include "state/options_texts.h"
#include "ui/ask_box.h"
#include "ui/line_editor.h"
#include "ui/message_box.h"

namespace {

constexpr const char* kPressAnyKey = "\n\n Press any key to continue. ";
// After a decrypt whose output does not look like a file: the line stands
// where "Press any key" has a blank line before it, so the window keeps its
// lines.
constexpr const char* kDecryptDoubt =
    "\n Wrong key or method? The output does not look decrypted.\n Press any key to continue. ";

std::string framed_title(const char* title) {
  return std::string{TITLE_OPEN, ' '} + title + std::string{' ', TITLE_CLOSE};
}

const char* empty_as_none(const char* text) { return text != nullptr && *text != '\0' ? text : nullptr; }

// Two names of one file: the same text, or the same file on the disk reached
// by another spelling (case, alias, a link, a relative and a full path).
bool same_target(const char* a, const char* b) { return std::strcmp(a, b) == 0 || dos::same_file(a, b); }

// The key is a secret: the trace shows one '*' for each of its characters.
void mask_key(const char* key, char (&masked)[kKeyTextSize]) {
  const std::size_t length = ::strnlen(key, kKeyMaxLength);
  std::memset(masked, '*', length);
  masked[length] = '\0';
}

// The lines of a note, each on a line of its own in the window.
void print_note(const std::string& note) {
  std::size_t start = 0;
  while (start < note.size()) {
    const std::size_t end = std::min(note.find('\n', start), note.size());
    win_printf("\n %s", note.substr(start, end - start).c_str());
    start = end + 1;
  }
}

// "Unable to open" or "Unable to create": the report, a note when there is
// one, a beep and a key.
void report_unable(const char* verb, const char* name, const std::string& note = {}) {
  win_printf("\n Unable to %s %s \n", verb, name);
  print_note(note);
  beep_error();
  win_printf("%s", kPressAnyKey);
  read_key();
}

// The start of a block's trace, on a cleared window (only the current block
// shows), as it stands while the block is read.
void print_trace_head(uint64_t number, const char* source, const char* destination) {
  win_clear();
  win_printf("\n *** Block %llu ***", static_cast<unsigned long long>(number));
  win_printf("\n Source: %s", source);
  win_printf("\n Destination: %s", destination);
  win_printf("\n - reading source file");
}

// The whole trace of a block that has been read, transformed and written.
void print_block_trace(const BlockTrace& block, const char* source, const char* destination, const char* masked) {
  print_trace_head(block.number, source, destination);
  win_printf("\n - size of block read = %d", block.size);
  win_printf("\n - using key --> %s", masked);
  win_printf("\n - writing %d bytes to destination file", block.size);
}

// The trace as the file loop goes: the loop's thread tells each block done,
// and the screen's thread draws the latest one whenever the screen is due.
// Before the first block is done, the first one's trace shows it being read.
class TraceBoard {
 public:
  TraceBoard(const char* source, const char* destination, const char* masked)
      : source_(source), destination_(destination), masked_(masked) {}

  // On the loop's thread.
  void tell(const BlockTrace& block) {
    const std::lock_guard hold(lock_);
    latest_ = block;
  }

  // On the screen's thread: draws what changed since the last time.
  void draw() {
    std::optional<BlockTrace> block;
    {
      const std::lock_guard hold(lock_);
      block = latest_;
    }
    if (!block) {
      if (!started_) print_trace_head(1, source_, destination_);
      started_ = true;
      return;
    }
    if (block->number == drawn_) return;
    print_block_trace(*block, source_, destination_, masked_);
    drawn_ = block->number;
  }

 private:
  const char* source_;
  const char* destination_;
  const char* masked_;
  std::mutex lock_;
  std::optional<BlockTrace> latest_;
  bool started_ = false;
  uint64_t drawn_ = 0;  // the block whose whole trace shows; 0 for none
};

// What a temporary that could not be removed after a failure holds, for the
// report of that failure; empty when every temporary went.
std::string left_temporary_note(const std::optional<host::LeftTemporary>& left, bool decrypting) {
  if (!left) return {};
  return "A temporary file could not be removed (" + host::error_text(left->error) + "):\n" + left->path +
         "\nIt holds part of the output (" + (decrypting ? "plaintext" : "encrypted") + ").";
}

// One round of the question. Y does not erase anything: it records which
// file the user agreed to replace, taken when the question was asked, and
// the new file replaces it only once complete.
bool ask_erase_or_rename(PathText& name, const char* source, uint16_t& last_key, OutputChoice& choice) {
  const PopupGuard guard{kHelpOutputExists};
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

  // The name is turned into its host path once, here: the file asked about
  // is the one the output is checked against and put in place of.
  std::optional<std::string> host_path = dos::output_host_path(name);
  const std::optional<host::FileIdentity> asked_about =
      host_path ? host::identity_of(host_path->c_str()) : std::nullopt;
  win_printf("\n  OK to erase %s (Y/N)? ", name);
  last_key = read_yes_no_input(window.get());  // typed, or a click on the Y or the N
  switch (last_key) {
    case keycode::esc: return true;
    case 'N': {
      win_printf("N");
      win_printf("\n\n  Change the filename or press enter to use the default.  Use F1 for Help!");
      win_printf("\n\n  New name of output file? ");
      PathText typed;
      copy_text(typed, name);
      last_key =
          edit_field(typed, file_name_chars, kFileNameFieldWidth, 0, keycode::enter, keycode::enter, keycode::enter);
      if (last_key == keycode::esc) return false;
      trim_spaces(typed);
      upper_case_name_field(typed, name);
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
      choice = OutputChoice{std::move(host_path), asked_about};
      return true;
    default: beep_error(); return false;
  }
}

// The source, or the "Unable to open" report.
dos::File open_source(const char* source) {
  dos::File input = dos::File::open(source, dos::Access::read);
  if (!input) report_unable("open", source);
  return input;
}

// Asks before a file is replaced, checks where the output goes and makes
// the temporary beside it. False, with "Unable to create" reported and
// nothing written, when the user gave up at the question, the destination
// may not be written (read-only, no permission, no regular file, a link to
// nothing, the source itself), it is no longer the file the question was
// about, or no temporary can be made in its directory.
bool prepare_output(PathText& destination, const char* source, const dos::File& input, host::TemporaryOutput& output) {
  OutputChoice choice;
  if (confirm_overwrite(destination, source, &choice) == 1 && choice.host_path) {
    host::OutputExpectation expected;
    expected.agreed = choice.agreed;
    const host::TargetCheck check = host::check_output_target(choice.host_path->c_str(), input, expected);
    if (!check.problem && !output.create(check.target)) return true;
  }
  report_unable("create", destination);
  return false;
}

// The end of processing: the output put in place and "Press any key", or
// the failure's box with the destination left as it was. Whatever goes
// wrong, the temporary is removed before the report waits for its key, and
// one that cannot be removed is named in the report.
void report_outcome(const TransformResult& result, const char* source, const char* destination,
                    host::TemporaryOutput& output, bool decrypting, bool doubtful) {
  if (result.status == TransformStatus::done) {
    if (output.close()) {
      // The close reported data lost.
      show_write_failed(destination, left_temporary_note(output.abandon(), decrypting).c_str());
    } else if (output.commit()) {
      report_unable("create", destination, left_temporary_note(output.abandon(), decrypting));
    } else {
      win_printf("%s", doubtful ? kDecryptDoubt : kPressAnyKey);
      read_key();
    }
    return;
  }
  const std::string note = left_temporary_note(output.abandon(), decrypting);
  switch (result.status) {
    case TransformStatus::stopped:
      // One line less than the usual ending, so the block number stays in the window.
      win_printf("\n Cancelled with Esc.  No output file was written.");
      print_note(note);
      win_printf("\n Press any key to continue. ");
      read_key();
      break;
    case TransformStatus::read_failed: show_read_failed(source, note.c_str()); break;
    default: show_write_failed(destination, note.c_str()); break;
  }
}

// Opens the "Processing Files" window; false when it cannot be had.
bool open_processing_window(ScopedWindow& window) {
  const uint16_t text_attr = make_attribute(live_config.alternate_bg, live_config.main_text);
  const uint16_t frame_attr = make_attribute(live_config.alternate_bg, live_config.border_text);
  if (!window.create(WINDOW_PLAIN, 7, 10, 17, 70, text_attr, FRAME_DOUBLE, frame_attr)) return false;
  win_set_title(window.get(), TITLE_TOP_CENTER, framed_title("Processing Files"));
  win_open(window.get());
  show_cursor(1);
  return true;
}

}  // namespace

void show_block_trace(const BlockTrace& block, const char* source, const char* destination, const char* key) {
  char masked[kKeyTextSize];
  mask_key(key, masked);
  print_block_trace(block, source, destination, masked);
}

int confirm_overwrite(PathText& destination, const char* source, OutputChoice* choice) {
  uint16_t last_key = 0;
  bool finished = false;
  OutputChoice answer;
  while (!finished && file_exists(destination) != 0)
    finished = ask_erase_or_rename(destination, source, last_key, answer);
  if (last_key == keycode::esc) return 0;
  if (choice != nullptr) {
    // A name the user did not agree to replace (a free one) is resolved here.
    if (!answer.host_path) answer.host_path = dos::output_host_path(destination);
    *choice = std::move(answer);
  }
  return 1;
}

uint16_t show_same_names(const char* name) {
  const std::string first = std::string("File Name: ") + name;
  beep_error();
  return show_name_box("Identical File Names", kHelpIdenticalNames, first.c_str(),
                       "Error!  Both the input and output files can't have the same name!");
}

uint16_t show_write_failed(const char* name, const char* note) {
  const std::string first = std::string("File Name: ") + name;
  beep_error();
  return show_name_box("Couldn't Write File", kHelpWriteFailed, first.c_str(),
                       "Error!  Could not write the output file.  Please recheck system!", empty_as_none(note));
}

uint16_t show_read_failed(const char* name, const char* note) {
  const std::string first = std::string("File Name: ") + name;
  beep_error();
  return show_name_box("Couldn't Read File", kHelpWriteFailed, first.c_str(),
                       "Error!  Could not read the input file.  Please recheck system!", empty_as_none(note));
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

  const PopupGuard guard{kHelpProcessing};
  ScopedWindow window;
  if (!open_processing_window(window)) {
    beep_error();
    return;
  }
  dos::File input = open_source(source);
  if (!input) return;
  host::TemporaryOutput output;
  if (!prepare_output(destination, source, input, output)) return;

  char masked[kKeyTextSize];
  mask_key(key, masked);
  TraceBoard trace(source, destination, masked);
  TransformResult result;
  // A decrypt keeps its output's first bytes, to be looked at once done.
  OutputSample sample(work_mode == 'E' ? 0 : kDecryptSampleBytes);
  // The loop runs on a thread of its own, so that the trace is drawn several
  // times a second however slow the source, and Esc stops it at its next
  // chunk; every other key typed meanwhile waits for "Press any key".
  run_watched(
      [&](const StopRequest& stop) {
        const TransformSettings settings{key, static_cast<CipherMethod>(method), work_mode, &stop};
        result = transform_file(
            input, output.file(), settings, [&](const BlockTrace& block) { trace.tell(block); }, &sample);
      },
      [&] { trace.draw(); });
  input.close();
  const bool doubtful = work_mode != 'E' && result.status == TransformStatus::done &&
                        decrypt_looks_wrong(sample.bytes.data(), sample.size, key, static_cast<CipherMethod>(method));
  report_outcome(result, source, destination, output, work_mode != 'E', doubtful);
}
