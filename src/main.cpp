// Program entry: the command-line face when an argument begins with "-",
// otherwise the full-screen program on a real terminal.
#include <clocale>
#include <cstdio>
#include <iostream>
#include <new>
#include <sstream>

#include "app/program.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/messages.h"
#include "platform/host/host_files.h"
#include "platform/host/no_core_dump.h"
#include "platform/host/standard_output.h"
#include "platform/host/standard_streams.h"
#include "platform/host/stream_files.h"
#include "platform/pc/pc.h"
#include "platform/terminal/terminal_backend.h"

namespace {

int run_full_screen(int argc, const char* const* argv) {
  // Every refusal of the program's own goes to standard error, so that it is
  // seen even with standard output sent to a file. The terminal is given
  // back (by the backend's destructor) before a message is written.
  try {
    if (auto reason = terminal::TerminalBackend::unusable_reason()) {
      std::cerr << *reason << '\n';
      return 1;
    }
    // What the program says on standard error waits until the backend has
    // given the terminal back, so that it is not drawn over or cleared.
    std::ostringstream said;
    int status = 0;
    {
      terminal::TerminalBackend backend;
      pc::attach(backend);
      status = run_program(argc, argv, std::cout, said);
    }
    std::cerr << said.str();
    return status;
  } catch (const terminal::TerminalClosed&) {
    return 1;
  } catch (const terminal::TerminalSetupFailed& failure) {
    std::cerr << failure.what() << '\n';
    return 1;
  } catch (const std::bad_alloc&) {
    report(std::cerr) << "not enough memory to run.\n";
    return 1;
  }
}

// The command-line face, before any terminal set-up.
int run_command_line(int argc, const char* const* argv) {
  try {
    const ParsedCommandLine parsed = parse_command_line(argc, argv);
    if (!parsed.error.empty()) {
      report(std::cerr) << parsed.error << '\n' << kUsageHint;
      return kExitUsage;
    }
    if (parsed.line.command == CliCommand::full_screen) {
      // `clkbx --config FILE` is `clkbx FILE`.
      const char* const arguments[] = {argv[0], parsed.line.config};
      return run_full_screen(parsed.line.config != nullptr ? 2 : 1, arguments);
    }
    host::StandardOutput standard_output;
    std::ostream out(&standard_output);
    const int status = run_cli(parsed.line, out, std::cerr);
    if (status == kEndByBrokenPipe) {
      host::end_by_broken_pipe();
      return kExitFailed;
    }
    if (!standard_output.finish()) {
      report(std::cerr) << "error writing standard output: " << host::error_text(standard_output.error()) << '\n';
      return kExitFailed;
    }
    return status;
  } catch (const std::bad_alloc&) {
    report(std::cerr) << "not enough memory to run.\n";
    return kExitFailed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a closed standard stream would otherwise be
  // the number the first file opened gets.
  if (!host::open_closed_standard_streams()) return 1;
  host::forbid_core_dumps();
  std::setlocale(LC_ALL, "");
  if (wants_command_line(argc, argv)) return run_command_line(argc, argv);
  return run_full_screen(argc, argv);
}
