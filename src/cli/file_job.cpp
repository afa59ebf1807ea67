/*
 * Writes one file's encrypted or decrypted output into a file, taking it through the check,
 * temporary and commit steps. check_job_target is to be called first, before any key is asked for,
 * and its target is then handed to write_job_output. write_job_output opens a temporary beside the
 * target and fills it through transform_with_progress, which adds each block's size to the
 * progress line and closes the source. It then sets the times, closes the temporary and commits
 * it; on any failure it reports one cause and abandons the temporary.
 */
#include "cli/file_job.h"

#include "cli/messages.h"
#include "cli/output_notes.h"
#include "platform/host/stream_files.h"
#include "platform/host/temporary_output.h"

// "-" is named by the stream word given, such as "standard input"; any other name is shown quoted.
std::string label_of(const char* name, const char* stream) {
  return host::is_standard_stream_name(name) ? std::string(stream) : quoted(name);
}

TransformResult transform_with_progress(dos::File& source, dos::File& destination, const TransformSettings& settings,
                                        JobProgress progress) {
  // Counting starts from the bytes of earlier files, so a many-file run keeps one running total:
  // with 1000 bytes before and a 512-byte block, the line shows 1512.
  uint64_t done = progress.before;
  const BlockObserver observer = [&progress, &done](const BlockTrace& block) {
    done += static_cast<uint64_t>(block.size);
    progress.line.update(done);
  };
  const TransformResult result = transform_file(source, destination, settings, observer, progress.sample);
  // The source is closed whether the transform succeeded or failed.
  source.close();
  return result;
}

void report_failure(const TransformResult& result, const std::string& source, const std::string& destination,
                    std::ostream& err) {
  switch (result.status) {
    case TransformStatus::done: break;
    case TransformStatus::read_failed:
      report(err) << "error reading " << source << ": " << host::error_text(result.error);
      break;
    case TransformStatus::write_failed:
      report(err) << "error writing " << destination << ": " << host::error_text(result.error);
      break;
    case TransformStatus::no_memory: report(err) << "not enough memory"; break;
    case TransformStatus::stopped: report(err) << "stopped"; break;  // the command line never asks
  }
}

std::optional<host::OutputTarget> check_job_target(const FileJob& job, const dos::File& source, std::ostream& err) {
  host::OutputExpectation expected;
  // With force, an existing destination of any kind may be replaced.
  expected.replace_any = job.force;
  expected.follow_link = job.follow_link;
  const host::TargetCheck check = host::check_output_target(job.destination_name, source, expected);
  if (!check.problem) return check.target;
  // A destination that is the source gets its own message naming both files; every other problem
  // reads as "cannot create".
  if (check.problem.failure == host::Failure::same_as_source)
    report(err) << quoted(shown_destination(job)) << " is the same file as " << quoted(job.source_name) << '\n';
  else
    report(err) << "cannot create " << quoted(shown_destination(job)) << ": " << host::problem_text(check.problem)
                << '\n';
  return std::nullopt;
}

std::optional<host::FileIdentity> write_job_output(const FileJob& job, dos::File& source,
                                                   const host::OutputTarget& target, const TransformSettings& settings,
                                                   JobProgress progress, std::ostream& err) {
  host::TemporaryOutput output;
  // The progress line is finished before any message so the message starts on a line of its own.
  if (const host::Problem problem = output.create(target)) {
    progress.line.finish();
    report(err) << "cannot create a temporary file beside " << quoted(shown_destination(job)) << ": "
                << host::problem_text(problem) << "; nothing written\n";
    return std::nullopt;
  }
  if (!output.swept().empty()) {
    progress.line.finish();
    report_swept_temporaries(output, err);
  }
  // The temporary becomes the output by a link or a rename: the same file.
  const std::optional<host::FileIdentity> written = host::identity_of_file(output.file());
  const std::string source_label = label_of(job.source_name, "standard input");
  const std::string destination_label = quoted(shown_destination(job));
  const TransformResult result = transform_with_progress(source, output.file(), settings, progress);
  host::Problem lost;
  host::Problem problem;
  // Each step runs only when the one before it succeeded; a failure in the times or the close is
  // reported as a write error, and a failed commit as "cannot create".
  if (result.status == TransformStatus::done) {
    // The times go on last, once every byte is written.
    lost = host::give_times(output.file(), job.times);
    if (!lost) lost = output.close();
    if (!lost) problem = output.commit();
    if (!lost && !problem) {
      // An existing target with more than one link gets a note about its other names.
      if (target.exists && target.links > 1) {
        progress.line.finish();
        report_other_names(target, shown_destination(job), err);
      }
      // When the identity could not be read, an empty identity is still returned, so the caller
      // sees success.
      return written ? written : host::FileIdentity{};
    }
  }
  // A message goes on a line of its own, not after the progress.
  progress.line.finish();
  if (lost)
    report(err) << "error writing " << destination_label << ": " << host::problem_text(lost);
  else if (problem)
    report(err) << "cannot create " << destination_label << ": " << host::problem_text(problem);
  else
    report_failure(result, source_label, destination_label, err);
  err << "; " << destination_label << " not written\n";
  // The temporary is given up and what was left is reported, with word of whether this was a
  // decryption.
  report_left_temporary(output.abandon(), settings.mode == 'D', err);
  return std::nullopt;
}
