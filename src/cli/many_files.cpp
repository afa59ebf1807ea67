#include "cli/many_files.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <sstream>
#include <vector>

#include "cli/commands.h"
#include "cli/file_job.h"
#include "cli/key_input.h"
#include "cli/messages.h"
#include "cli/operand_plan.h"
#include "cli/output_notes.h"
#include "cli/progress_line.h"
#include "cli/source_wipe.h"
#include "crypt/decrypt_check.h"
#include "platform/host/directory_walk.h"
#include "platform/host/file_times.h"
#include "platform/host/folder_tree.h"
#include "platform/host/host_files.h"
#include "platform/host/interrupt_cleanup.h"
#include "platform/host/stale_temporaries.h"
#include "platform/host/stream_files.h"
#include "platform/terminal/host_terminal.h"

namespace {

bool key_file_is_standard_input(const CommandLine& line) {
  return line.key_file != nullptr && host::is_standard_stream_name(line.key_file);
}

// The key must not be read from one of the run's own files: the first line
// of its data would become the key. Says which one it would be.
bool key_comes_from_a_planned_file(const CommandLine& line, const OperandPlan& plan, std::ostream& err) {
  if (line.key_slot != 0) return false;
  std::optional<host::FileIdentity> key_input;
  if (line.key_file != nullptr && !key_file_is_standard_input(line)) {
    key_input = host::identity_of(line.key_file);
  } else if (!(terminal::is_terminal(0) && terminal::has_controlling_terminal())) {
    key_input = host::identity_of_descriptor(0);
  }
  if (!key_input) return false;
  for (const PlannedFile& file : plan.files) {
    const auto source = file.walked ? file.walked : host::identity_of(file.source.c_str());
    if (source != key_input && host::identity_of(file.destination.c_str()) != key_input) continue;
    report(err) << "the key would be read from " << quoted(source == key_input ? file.source : file.destination)
                << "; the key is not read from a file being processed\n";
    return true;
  }
  return false;
}

// The run's sources, which no sweep of stale temporaries may take.
std::vector<host::FileIdentity> planned_sources(const OperandPlan& plan) {
  std::vector<host::FileIdentity> sources;
  for (const PlannedFile& file : plan.files)
    if (const auto source = file.walked ? file.walked : host::identity_of(file.source.c_str()))
      sources.push_back(*source);
  return sources;
}

struct RunCounts {
  int done = 0;
  int skipped = 0;
  int failed = 0;
  int doubtful = 0;  // decrypts done whose output does not look like a file
};

enum class Outcome : uint8_t { done, skipped, failed };

// The folders of the run's files, each reached from one descriptor, and the
// working folder to come back to.
struct RunFolders {
  host::FolderCursor sources;
  host::FolderCursor outputs;
};

// Why a folder on a file's way could not be reached.
std::string folder_problem(int error, bool output) {
  if (error == ESTALE) return "a folder on its way was moved or replaced during the run";
  if (error == EPERM && output) return "a folder on its way is a folder of another user";
  return host::error_text(error);
}

// One file of the run: done when its output (and, with --wipe-source, the
// wipe of its source) is done. A decrypt whose output does not look like a
// file is named and counted.
Outcome run_one(const CommandLine& line, const PlannedFile& file, RunFolders& folders,
                const TransformSettings& settings, JobProgress progress, const std::string& origin, RunCounts& counts,
                std::ostream& err) {
  // A file found in a walk is reached by its name in its folder, its output
  // by its name in the output's folder: no path of any length is needed.
  const bool walked = file.source_folder != host::kNoFolder;
  const int source_dir = walked ? folders.sources.reach(file.source_folder) : host::kWorkingFolder;
  if (source_dir == -1) {
    progress.line.finish();
    report(err) << "cannot open " << quoted(file.source) << ": " << folder_problem(errno, false) << '\n';
    return Outcome::failed;
  }
  const bool own_folder = file.output_folder != host::kNoFolder;
  const int output_dir = own_folder ? folders.outputs.reach(file.output_folder) : source_dir;
  if (output_dir == -1) {
    progress.line.finish();
    report(err) << "cannot create " << quoted(file.destination) << ": " << folder_problem(errno, true) << '\n';
    return Outcome::failed;
  }
  const std::string& output_name = own_folder || walked ? file.output_name : file.destination;
  if (line.no_clobber && host::name_taken(output_dir, output_name.c_str())) {
    if (!line.quiet) {
      progress.line.finish();
      report(err) << "skipping " << quoted(file.source) << ": " << quoted(file.destination) << " exists\n";
    }
    return Outcome::skipped;
  }
  const int home = folders.sources.start();
  host::Opened source;
  {
    const host::InFolder there(source_dir, home);
    if (there.entered())
      source = host::open_for_reading((walked ? file.source_name : file.source).c_str());
    else
      source.problem = host::system_problem(errno);
  }
  if (!source.file) {
    progress.line.finish();
    report(err) << "cannot open " << quoted(file.source) << ": " << host::problem_text(source.problem) << '\n';
    return Outcome::failed;
  }
  const std::optional<host::FileIdentity> identity = host::identity_of_file(source.file);
  // Found in a folder without following a link: still that very file?
  if (file.walked && identity != file.walked) {
    progress.line.finish();
    report(err) << "cannot open " << quoted(file.source) << ": "
                << host::problem_text(host::Problem{host::Failure::changed, 0, host::PathKind::regular}) << '\n';
    return Outcome::failed;
  }
  // Every output gets its source's times, taken before it is read. A file
  // found in a folder is not followed through a link, nor is its output.
  const FileJob job{file.source.c_str(),         output_name.c_str(),      line.force,
                    host::times_of(source.file), file.destination.c_str(), !file.walked};
  std::optional<host::OutputTarget> target;
  std::optional<host::FileIdentity> written;
  {
    const host::InFolder there(output_dir, home);
    if (!there.entered()) {
      progress.line.finish();
      report(err) << "cannot create " << quoted(file.destination) << ": " << host::error_text(errno) << '\n';
      return Outcome::failed;
    }
    // A refusal goes on a line of its own; the progress line is left alone
    // for every file that goes ahead.
    std::ostringstream refusal;
    target = check_job_target(job, source.file, refusal);
    if (!target) {
      progress.line.finish();
      err << refusal.str();
      return Outcome::failed;
    }
    written = write_job_output(job, source.file, *target, settings, progress, err);
  }
  if (!written) return Outcome::failed;
  if (progress.sample != nullptr &&
      note_doubtful_decrypt(*progress.sample, settings, quoted(file.destination), origin, err, &progress.line))
    ++counts.doubtful;
  if (!line.wipe_source) return Outcome::done;
  progress.line.finish();
  // Its data would go under the other name too, before that one is read.
  if (!file.same_file_as.empty()) {
    report(err) << quoted(file.source) << " was kept: it is also " << quoted(file.same_file_as)
                << " in this run (one file under two names), and is wiped under neither\n";
    return Outcome::failed;
  }
  // Back in the working folder: the output by the name messages give it.
  const std::string output_path =
      output_dir == host::kWorkingFolder || target->path.starts_with('/') ? target->path : file.destination;
  return wipe_checked_source(CheckedOutput{job.source_name, identity, output_path, *written}, settings, line.quiet, err)
             ? Outcome::done
             : Outcome::failed;
}

// What the run has come to, for the line written when a signal ends it.
void note_progress(const RunCounts& counts, std::size_t not_reached, bool progress_shown) {
  std::string note = progress_shown ? "\r\033[K" : "";
  note += std::string(kProgramName) + ": " + run_summary(counts.done, counts.skipped, counts.failed) + ", " +
          std::to_string(not_reached) + " not reached\n";
  host::set_ending_note(note);
}

}  // namespace

std::string run_summary(int done, int skipped, int failed, int doubtful) {
  std::string summary = std::to_string(done) + (done == 1 ? " file" : " files") + " done, " + std::to_string(skipped) +
                        " skipped, " + std::to_string(failed) + " failed";
  if (doubtful > 0)
    summary += "; " + std::to_string(doubtful) +
               (doubtful == 1 ? " does not look like a decrypted file" : " do not look like decrypted files");
  return summary;
}

int run_suffix_files(const CommandLine& line, const ConfigRecord& config, const MethodChoice& method,
                     std::ostream& err) {
  const bool encrypting = line.command == CliCommand::encrypt;
  if (line.output_dir != nullptr) {
    const host::WalkEntry output = host::look_at(line.output_dir);
    if (output.kind != host::WalkKind::folder && output.kind != host::WalkKind::missing) {
      report(err) << "the output folder " << quoted(line.output_dir) << " is not a folder\n";
      return kExitFailed;
    }
  }
  OperandPlan plan = plan_operands(line, err);
  RunCounts counts{0, plan.skipped, plan.failed};
  const auto seen = plan.files.size() + static_cast<std::size_t>(plan.skipped + plan.failed);

  if (!plan.files.empty()) {
    if (key_comes_from_a_planned_file(line, plan, err)) return kExitFailed;
    const KeyResult key = obtain_key(KeySource{line.key_slot, line.key_file, encrypting, false}, config);
    if (!key.error.empty()) {
      report(err) << key.error << '\n';
      return kExitFailed;
    }
    const TransformSettings settings{key.key.c_str(), static_cast<CipherMethod>(method.number), encrypting ? 'E' : 'D'};
    uint64_t total = 0;
    for (const PlannedFile& file : plan.files) total += file.size;
    const bool progress_shown = !line.quiet && terminal::is_terminal(2);
    ProgressLine progress(err, progress_shown, encrypting ? "encrypting" : "decrypting", total);
    RunFolders folders{host::FolderCursor(plan.folders, false), host::FolderCursor(plan.outputs, true)};
    const host::HoldInterruptHandlers handlers_for_the_run;
    const host::SweepEachFolderOnce one_sweep_per_folder(planned_sources(plan));
    uint64_t before = 0;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
      if (seen > 1) note_progress(counts, plan.files.size() - i, progress_shown);
      // Names relative to the working folder mean nothing once it is lost.
      if (!host::InFolder::at_home()) {
        report(err) << "cannot go back to the working folder: " << host::error_text(errno) << '\n';
        counts.failed += static_cast<int>(plan.files.size() - i);
        break;
      }
      if (plan.files.size() > 1)
        progress.set_stage("file " + std::to_string(i + 1) + " of " + std::to_string(plan.files.size()), false);
      OutputSample sample(encrypting ? 0 : kDecryptSampleBytes);
      switch (run_one(line, plan.files[i], folders, settings, JobProgress{progress, before, &sample}, method.origin,
                      counts, err)) {
        case Outcome::done: ++counts.done; break;
        case Outcome::skipped: ++counts.skipped; break;
        case Outcome::failed: ++counts.failed; break;
      }
      before += plan.files[i].size;
    }
    host::clear_ending_note();
    progress.finish();
  }
  if (seen > 1) report(err) << run_summary(counts.done, counts.skipped, counts.failed, counts.doubtful) << '\n';
  return counts.failed > 0 ? kExitFailed : kExitDone;
}
