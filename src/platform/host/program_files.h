#pragma once
// The files shipped with the program (its help and manual) when they are not
// in a directory the user named: beside the executable, or in the share
// directory of an installed tree (BIN/../share/clkbx). These are host
// directories of any name or length, so they stay host paths here and never
// pass through the DOS name rules.
namespace host {

// The first of the program's own directories that holds a regular file of
// that name, as a number for open_program_file, or -1 when none does.
int find_program_file(const char* name) noexcept;
// Opens a file of that directory for reading: a handle, or -1.
int open_program_file(int directory, const char* name) noexcept;

}  // namespace host
