// Program entry on a real terminal.
#include <clocale>
#include <cstdio>
#include <iostream>

#include "app/program.h"
#include "platform/pc.h"
#include "platform/terminal_backend.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (auto reason = pc::TerminalBackend::unusable_reason()) {
    std::cout << *reason << '\n';
    return 1;
  }
  pc::TerminalBackend terminal;
  pc::attach(terminal);
  try {
    return run_program(argc, argv, std::cout);
  } catch (const pc::TerminalClosed&) {
    return 1;
  }
}
