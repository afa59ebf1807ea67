#pragma once
// One file of --encrypt or --decrypt written into a file: its destination
// checked, the output made complete or not at all, the progress shown. The
// one-file command and a --suffix run of many files both go through it, so
// every output keeps the same rules.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "cli/progress_line.h"
#include "crypt/file_transform.h"
#include "platform/dos/dos_files.h"
#include "platform/host/file_times.h"
#include "platform/host/host_files.h"
#include "platform/host/output_target.h"

// An operand as messages name it: "-" is one of the standard streams.
std::string label_of(const char* name, const char* stream);

struct FileJob {
  const char* source_name;
  const char* destination_name;
  bool force = false;       // an existing destination may be replaced
  host::FileTimes times{};  // given to the output when known (taken from the source before it was read)
  // The destination as messages name it, when destination_name is a name
  // in a folder other than the working one; nullptr: destination_name.
  const char* destination_label = nullptr;
  bool follow_link = true;  // false: a destination that is a symbolic link is refused (a file found in a walk)
};

// The destination as messages name it.
inline const char* shown_destination(const FileJob& job) {
  return job.destination_label != nullptr ? job.destination_label : job.destination_name;
}

// The progress of a job: the line it is shown on, and the bytes done before
// this file began (earlier files of the same run).
struct JobProgress {
  ProgressLine& line;
  uint64_t before = 0;
  OutputSample* sample = nullptr;  // when given, keeps the output's first bytes
};

// Runs the transformation, showing its progress, and closes the source.
TransformResult transform_with_progress(dos::File& source, dos::File& destination, const TransformSettings& settings,
                                        JobProgress progress);

// The message of a transformation that failed part way, without its end.
void report_failure(const TransformResult& result, const std::string& source, const std::string& destination,
                    std::ostream& err);

// Checks where the output is to go, before anything is written (or a key
// asked for). Nothing, with the refusal reported, when it may not go there.
std::optional<host::OutputTarget> check_job_target(const FileJob& job, const dos::File& source, std::ostream& err);

// Writes the output into a temporary beside the target and puts it in place
// once complete. The identity of the file now at the target, or nothing,
// with the true cause reported and the target as it was.
std::optional<host::FileIdentity> write_job_output(const FileJob& job, dos::File& source,
                                                   const host::OutputTarget& target, const TransformSettings& settings,
                                                   JobProgress progress, std::ostream& err);
