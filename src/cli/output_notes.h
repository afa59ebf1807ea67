#pragma once
// What the command line tells beside an encrypt's or a decrypt's own
// outcome: temporaries of killed runs it removed, one it could not remove
// after a failure, other names of a file it replaced, and a decrypt whose
// output does not look like a file.
#include <optional>
#include <ostream>
#include <string>

#include "cli/command_line.h"
#include "cli/progress_line.h"
#include "crypt/file_transform.h"

#include "platform/host/output_target.h"
#include "platform/host/temporary_output.h"

// Names each stale temporary the output's creation removed.
void report_swept_temporaries(const host::TemporaryOutput& output, std::ostream& err);

// Names a temporary left after a failure and what it holds.
void report_left_temporary(const std::optional<host::LeftTemporary>& left, bool decrypting, std::ostream& err);

// Says how many other names (hard links) a replaced file had: they keep
// its old contents.
void report_other_names(const host::OutputTarget& replaced, const char* destination, std::ostream& err);

// Where the method of a run came from, as the note names it: "from
// --method", "from ./CLKBX.CNF" (the configuration file that was read, by
// its path) or "the built-in default".
std::string method_origin(const CommandLine& line, const char* config_read);

// After a decrypt: when its output (the sample kept as it was written) does
// not look like a file, says so in one line naming the output, the method
// and where the method came from, on a line of its own after `progress`.
// True when it was said.
bool note_doubtful_decrypt(const OutputSample& sample, const TransformSettings& settings, const std::string& output,
                           const std::string& origin, std::ostream& err, ProgressLine* progress = nullptr);
