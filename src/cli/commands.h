#pragma once
// The command-line face: encrypt, decrypt, statistics and wipe of files named
// on the command line, run with the engines the full-screen commands use, so
// both faces always give the same bytes and figures.
#include <ostream>

#include "cli/command_line.h"
#include "platform/host/host_files.h"

// Exit statuses of the command-line face.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // a file could not be processed
inline constexpr int kExitUsage = 2;
// Not an exit status: the reader of a stream output went away, and the
// program is to end as such a writer ends by default, by SIGPIPE, quietly.
inline constexpr int kEndByBrokenPipe = -1;

// Runs a parsed command line (not full_screen): results on `out`, messages
// ("clkbx: ...") on `err`. Returns the exit status.
int run_cli(const CommandLine& line, std::ostream& out, std::ostream& err);

// The commands, each behind run_cli.
int run_transform(const CommandLine& line, std::ostream& err);
int run_stats(const CommandLine& line, std::ostream& out, std::ostream& err);
int run_wipe(const CommandLine& line, std::ostream& err);

// The wipe of --wipe on a file already opened for update, with its progress
// line and its messages; true when it was overwritten and deleted.
bool wipe_opened_file(const char* name, host::Opened& opened, bool quiet, std::ostream& err);
