#include "cli/many_files.h"

#include <cstdint>
#include <optional>
#include <sstream>

#include "cli/commands.h"
#include "cli/file_job.h"
#include "cli/key_input.h"
#include "cli/messages.h"
#include "cli/operand_plan.h"
#include "cli/output_notes.h"
#include "cli/progress_line.h"
#include "cli/source_wipe.h"
#include "crypt/decrypt_check.h"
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

struct RunCounts {
  int done = 0;
  int skipped = 0;
  int failed = 0;
  int doubtful = 0;  // decrypts done whose output does not look like a file
};

// One file of the run: true when its output (and, with --wipe-source, the
// wipe of its source) is done. A decrypt whose output does not look like a
// file is named and counted; its source is not wiped.
bool run_one(const CommandLine& line, const PlannedFile& file, const TransformSettings& settings, JobProgress progress,
             const std::string& origin, RunCounts& counts, std::ostream& err) {
  host::Opened source = host::open_for_reading(file.source.c_str());
  if (!source.file) {
    progress.line.finish();
    report(err) << "cannot open " << quoted(file.source) << ": " << host::problem_text(source.problem) << '\n';
    return false;
  }
  const std::optional<host::FileIdentity> identity = host::identity_of_file(source.file);
  // Found in a folder without following a link: still that very file?
  if (file.walked && identity != file.walked) {
    progress.line.finish();
    report(err) << "cannot open " << quoted(file.source) << ": "
                << host::problem_text(host::Problem{host::Failure::changed, 0, host::PathKind::regular}) << '\n';
    return false;
  }
  const FileJob job{file.source.c_str(), file.destination.c_str(), line.force};
  // A refusal goes on a line of its own; the progress line is left alone
  // for every file that goes ahead.
  std::ostringstream refusal;
  const std::optional<host::OutputTarget> target = check_job_target(job, source.file, refusal);
  if (!target) {
    progress.line.finish();
    err << refusal.str();
    return false;
  }
  const auto written = write_job_output(job, source.file, *target, settings, progress, err);
  if (!written) return false;
  if (progress.sample != nullptr &&
      note_doubtful_decrypt(*progress.sample, settings, quoted(file.destination), origin, err, &progress.line)) {
    ++counts.doubtful;
    if (line.wipe_source) {
      report(err) << quoted(file.source) << " was kept: its output does not look decrypted\n";
      return false;
    }
  }
  if (!line.wipe_source) return true;
  progress.line.finish();
  return wipe_checked_source(CheckedOutput{job.source_name, identity, target->path, *written}, settings, line.quiet,
                             err);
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
  const OperandPlan plan = plan_operands(line, err);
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
    ProgressLine progress(err, !line.quiet && terminal::is_terminal(2), encrypting ? "encrypting" : "decrypting",
                          total);
    const host::HoldInterruptHandlers handlers_for_the_run;
    const host::SweepEachFolderOnce one_sweep_per_folder;
    uint64_t before = 0;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
      if (plan.files.size() > 1)
        progress.set_stage("file " + std::to_string(i + 1) + " of " + std::to_string(plan.files.size()), false);
      OutputSample sample(encrypting ? 0 : kDecryptSampleBytes);
      if (run_one(line, plan.files[i], settings, JobProgress{progress, before, &sample}, method.origin, counts, err))
        ++counts.done;
      else
        ++counts.failed;
      before += plan.files[i].size;
    }
    progress.finish();
  }
  if (seen > 1) report(err) << run_summary(counts.done, counts.skipped, counts.failed, counts.doubtful) << '\n';
  return counts.failed > 0 ? kExitFailed : kExitDone;
}
