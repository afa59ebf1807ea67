#include "cli/many_files.h"

#include <cstdint>
#include <optional>
#include <sstream>
#include <vector>

#include "cli/commands.h"
#include "cli/file_job.h"
#include "cli/key_input.h"
#include "cli/messages.h"
#include "cli/operand_plan.h"
#include "cli/progress_line.h"
#include "cli/source_wipe.h"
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
};

// One file of the run: true when its output (and, with --wipe-source, the
// wipe of its source) is done.
bool run_one(const CommandLine& line, const PlannedFile& file, const TransformSettings& settings, JobProgress progress,
             std::ostream& err) {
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
  // A file found in a folder is not followed through a link, nor is its output.
  const FileJob job{file.source.c_str(), file.destination.c_str(), line.force, !file.walked};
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
  if (!line.wipe_source) return true;
  progress.line.finish();
  return wipe_checked_source(CheckedOutput{job.source_name, identity, target->path, *written}, settings, line.quiet,
                             err);
}

}  // namespace

std::string run_summary(int done, int skipped, int failed) {
  return std::to_string(done) + (done == 1 ? " file" : " files") + " done, " + std::to_string(skipped) + " skipped, " +
         std::to_string(failed) + " failed";
}

int run_suffix_files(const CommandLine& line, const ConfigRecord& config, int method, std::ostream& err) {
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
    const TransformSettings settings{key.key.c_str(), static_cast<CipherMethod>(method), encrypting ? 'E' : 'D'};
    uint64_t total = 0;
    for (const PlannedFile& file : plan.files) total += file.size;
    ProgressLine progress(err, !line.quiet && terminal::is_terminal(2), encrypting ? "encrypting" : "decrypting",
                          total);
    const host::HoldInterruptHandlers handlers_for_the_run;
    const host::SweepEachFolderOnce one_sweep_per_folder(planned_sources(plan));
    uint64_t before = 0;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
      if (plan.files.size() > 1)
        progress.set_stage("file " + std::to_string(i + 1) + " of " + std::to_string(plan.files.size()), false);
      if (run_one(line, plan.files[i], settings, JobProgress{progress, before}, err))
        ++counts.done;
      else
        ++counts.failed;
      before += plan.files[i].size;
    }
    progress.finish();
  }
  if (seen > 1) report(err) << run_summary(counts.done, counts.skipped, counts.failed) << '\n';
  return counts.failed > 0 ? kExitFailed : kExitDone;
}
