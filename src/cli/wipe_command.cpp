// --wipe: the Secure wipe of the listing, for files named on the command line.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/progress_line.h"
#include "files/wipe_engine.h"
#include "platform/dos/dos_host.h"
#include "platform/host/host_files.h"
#include "platform/terminal/host_terminal.h"

namespace {

// Asks on the terminal; only an answer that begins with y or Y goes on.
bool confirmed(const char* name) {
  const std::string prompt =
      std::string(kProgramName) + ": wipe " + quoted(name) + " (overwrite it nine times, then delete it)? [y/N] ";
  const auto answer = terminal::read_terminal_line(prompt.c_str(), 16, true);
  // A missing answer, an empty one, or anything not starting with y keeps the file.
  return answer && !answer->text.empty() && (answer->text[0] == 'y' || answer->text[0] == 'Y');
}

// A file with other names (hard links) lives on under them after this name
// is deleted: they hold the overwritten file, not the data, which the user
// may not expect.
void tell_other_names(const char* name, uint64_t names, std::ostream& err) {
  // A count of 1 means this name was the file's only one.
  if (names < 2) return;
  // Three names means two others, reported in the plural.
  const uint64_t others = names - 1;
  report(err) << quoted(name) << " had " << others
              << (others == 1 ? " other name (a hard link)" : " other names (hard links)")
              << ", not deleted: " << (others == 1 ? "it now holds" : "they now hold")
              << " the last wipe pattern in place of the data\n";
}

bool wipe_one(const char* name, const CommandLine& line, std::ostream& err) {
  // Opened before asking, so a file that cannot be opened for update fails without a prompt.
  host::Opened opened = host::open_for_update(name);
  if (!opened.file) {
    report(err) << "cannot wipe " << quoted(name) << ": " << host::problem_text(opened.problem) << '\n';
    return false;
  }
  // --yes skips the question, and a refusal counts as a failure in the exit status.
  if (!line.yes && !confirmed(name)) {
    report(err) << quoted(name) << " not wiped\n";
    return false;
  }
  return wipe_opened_file(name, opened, line.quiet, err);
}

}  // namespace

bool wipe_opened_file(const char* name, host::Opened& opened, bool quiet, std::ostream& err) {
  const int64_t measured = opened.file.length64();
  // A failed length reads as 0, so the progress total is 0, which progress_text shows as 100%.
  const uint64_t length = measured < 0 ? 0 : static_cast<uint64_t>(measured);
  // Every pattern rewrites the whole file, so the total is the file length times every pattern of
  // every pass.
  ProgressLine progress(err, !quiet && terminal::is_terminal(2), "wiping", length * kWipePasses * kWipePatterns.size());
  uint64_t patterns_begun = 0;
  int remove_error = 0;
  // Taken before the wipe deletes this name, while the count still includes it.
  const uint64_t names = dos::host_link_count(opened.file.handle());
  // The name is removed only while it still reaches the file just wiped.
  const auto wiped_file = dos::host_file_of_handle(name, opened.file.handle());
  const WipeResult result = wipe_and_delete(
      opened.file,
      [&](const dos::FileIdentity& wiped) {
        // Nothing is removed if the name could not be tied to this handle at the start. When
        // remove_error stays 0 on a failed delete, the report below reads it as the name now
        // reaching another file.
        return wiped_file &&
               dos::remove_host_file(dos::HostFile{wiped_file->dir, wiped_file->name, wiped}, remove_error);
      },
      [&](const WipeStep& step) {
        if (step.kind != WipeStep::pattern_starts) return;
        char stage[64];
        std::snprintf(stage, sizeof stage, "pass %d of %d, pattern %s", step.pass, kWipePasses, step.pattern->name);
        progress.set_stage(stage);
        // A pattern starts at the bytes of the patterns already finished; the third pattern of a
        // 100-byte file starts at 200.
        progress.update(patterns_begun * length);
        ++patterns_begun;
      },
      [&](uint64_t written) { progress.update((patterns_begun - 1) * length + written); });
  progress.finish();
  switch (result) {
    case WipeResult::wiped: break;
    case WipeResult::not_opened: report(err) << "cannot wipe " << quoted(name) << '\n'; break;
    case WipeResult::write_failed:
      report(err) << "error writing " << quoted(name) << " while wiping; it was kept, since not all of it could be "
                  << "overwritten\n";
      break;
    case WipeResult::delete_failed:
      report(err) << quoted(name) << " was overwritten but could not be deleted: "
                  << (remove_error != 0 ? host::error_text(remove_error) : "the name now reaches another file") << '\n';
      break;
  }
  // Hard links still matter when only the delete failed, because the data was overwritten either
  // way.
  if (result == WipeResult::wiped || result == WipeResult::delete_failed) tell_other_names(name, names, err);
  return result == WipeResult::wiped;
}

int run_wipe(const CommandLine& line, std::ostream& err) {
  // Without --yes, asking needs standard input to be a terminal and a controlling terminal to read
  // from; otherwise nothing is touched.
  if (!line.yes && !(terminal::is_terminal(0) && terminal::has_controlling_terminal())) {
    report(err) << "--wipe asks before it wipes, and there is no terminal to ask on; give --yes\n";
    return kExitUsage;
  }
  int status = kExitDone;
  // Each file is tried, even after an earlier one failed.
  for (const char* name : line.files)
    if (!wipe_one(name, line, err)) status = kExitFailed;
  return status;
}
