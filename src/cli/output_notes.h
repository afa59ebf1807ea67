#pragma once
// What the command line tells beside an encrypt's or a decrypt's own
// outcome: temporaries of killed runs it removed, one it could not remove
// after a failure, and other names of a file it replaced.
#include <optional>
#include <ostream>

#include "platform/host/output_target.h"
#include "platform/host/temporary_output.h"

// Names each stale temporary the output's creation removed.
void report_swept_temporaries(const host::TemporaryOutput& output, std::ostream& err);

// Names a temporary left after a failure and what it holds.
void report_left_temporary(const std::optional<host::LeftTemporary>& left, bool decrypting, std::ostream& err);

// Says how many other names (hard links) a replaced file had: they keep
// its old contents.
void report_other_names(const host::OutputTarget& replaced, const char* destination, std::ostream& err);
