#pragma once
// Every message of the command line begins with the program's name, as a
// Unix tool's messages do, so that a script's log says who spoke.
#include <ostream>

#include "cli/command_line.h"

// Writes the name and ": " to `err`, for the message to follow.
inline std::ostream& report(std::ostream& err) { return err << kProgramName << ": "; }
