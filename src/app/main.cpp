// Program entry on a real terminal.
#include <clocale>
#include <cstdio>
#include <iostream>
#include <new>

#include "app/program.h"
#include "platform/pc.h"
#include "platform/terminal_backend.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // Every refusal of the program's own goes to standard error, so that it is
  // seen even with standard output sent to a file. The terminal is given
  // back (by the backend's destructor) before a message is written.
  try {
    if (auto reason = pc::TerminalBackend::unusable_reason()) {
      std::cerr << *reason << '\n';
      return 1;
    }
    pc::TerminalBackend terminal;
    pc::attach(terminal);
    return run_program(argc, argv, std::cout, std::cerr);
  } catch (const pc::TerminalClosed&) {
    return 1;
  } catch (const pc::TerminalSetupFailed& failure) {
    std::cerr << failure.what() << '\n';
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "clkbx: not enough memory to run.\n";
    return 1;
  }
}
