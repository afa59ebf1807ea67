#pragma once
// The program from entry to shutdown, on whatever backend is attached.
#include <ostream>

// Runs the program with its command-line arguments (argv[0] is the program).
// The DOS start-up refusals are written to `out`, as DOS programs do; the
// program's own (an argument too long) to `err`. Returns the process exit status.
int run_program(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
