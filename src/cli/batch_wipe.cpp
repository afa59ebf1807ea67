// --wipe: the Secure wipe of the listing, for files named on the command line.
#include <string>

#include "cli/batch_commands.h"
#include "cli/progress_line.h"
#include "files/wipe_engine.h"
#include "platform/host/host_files.h"
#include "platform/terminal/host_terminal.h"

namespace {

// Asks on the terminal; only an answer that begins with y or Y goes on.
bool confirmed(const char* name) {
  const std::string prompt =
      "clkbx: wipe " + quoted(name) + " (overwrite it nine times, then delete it)? [y/N] ";
  const auto answer = host::read_terminal_line(prompt.c_str(), 16, true);
  // A missing answer (no line read) or an empty one counts as no, so the default is not to wipe.
  return answer && !answer->text.empty() && (answer->text[0] == 'y' || answer->text[0] == 'Y');
}

bool wipe_one(const char* name, const CommandLine& line, std::ostream& err) {
  // The file is opened before the question is asked, so a file that cannot be opened is reported
  // without a prompt. The same handle is then given to wipe_and_delete.
  host::Opened opened = host::open_for_update(name);
  if (!opened.file) {
    err << "clkbx: cannot wipe " << quoted(name) << ": " << host::problem_text(opened.problem) << '\n';
    return false;
  }
  if (!line.yes && !confirmed(name)) {
    err << "clkbx: " << quoted(name) << " not wiped\n";
    return false;
  }

  const int64_t length = opened.file.length64();
  // The progress total counts every byte of every pass and pattern. A negative length from
  // length64 gives 0.
  const uint64_t total = length < 0 ? 0 : static_cast<uint64_t>(length) * kWipePasses * kWipePatterns.size();
  ProgressLine progress(err, !line.quiet && host::is_terminal(2), "wiping", total);
  uint64_t patterns_done = 0;
  int remove_error = 0;
  const WipeResult result = wipe_and_delete(
      opened.file, [&] { return host::remove_file(name, remove_error); },
      [&](const WipeStep& step) {
        if (step.kind != WipeStep::pattern_starts) return;
        // Progress is reported as each pattern starts, so the position is the number of patterns
        // already finished times the step's length. For example, at the start of the third pattern
        // with a 1000-byte step it reads 2000.
        progress.update(patterns_done * step.length);
        ++patterns_done;
      });
  // The progress line is ended before the result messages below, which go to the same err stream.
  progress.finish();
  switch (result) {
    case WipeResult::wiped:
      return true;
    case WipeResult::not_opened:
      err << "clkbx: cannot wipe " << quoted(name) << '\n';
      break;
    case WipeResult::write_failed:
      err << "clkbx: error writing " << quoted(name) << " while wiping; it was deleted, but not every pattern reached "
          << "the disk\n";
      break;
    case WipeResult::delete_failed:
      err << "clkbx: " << quoted(name) << " was overwritten but could not be deleted: " << host::error_text(remove_error)
          << '\n';
      break;
  }
  return false;
}

}  // namespace

int run_wipe(const CommandLine& line, std::ostream& err) {
  // Without --yes, the prompt needs standard input to be a terminal and a controlling terminal to
  // exist. Otherwise nothing is touched and the run is a usage error. Once past this check, every
  // file is tried even after one fails.
  if (!line.yes && !(host::is_terminal(0) && host::has_controlling_terminal())) {
    err << "clkbx: --wipe asks before it wipes, and there is no terminal to ask on; give --yes\n";
    return kExitUsage;
  }
  int status = kExitDone;
  for (const char* name : line.files)
    if (!wipe_one(name, line, err)) status = kExitFailed;
  return status;
}
