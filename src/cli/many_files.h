#pragma once
// --encrypt or --decrypt with --suffix: every operand a FILE (or, with
// --recursive, a folder of any depth), each written beside itself under its
// new name (or, with --output-dir, at its path below that folder) with every
// rule of a single output, and given its source's times. The key is asked
// once for the whole run; a file that fails does not stop the others; a run
// of more than one file ends with one line of how many were done, skipped
// and failed, written also when SIGINT, SIGTERM or SIGHUP ends it, with how
// many were not reached.
#include <ostream>
#include <string>

#include "cli/command_line.h"
#include "state/config_record.h"

// The method of the run and where it came from ("from --method", ...).
struct MethodChoice {
  int number;
  std::string origin;
};

int run_suffix_files(const CommandLine& line, const ConfigRecord& config, const MethodChoice& method,
                     std::ostream& err);

// The closing line: "3 files done, 1 skipped, 0 failed", and of a decrypt
// how many of those done do not look like decrypted files.
std::string run_summary(int done, int skipped, int failed, int doubtful = 0);
