#pragma once
// The prompts through which the file commands reach a file: the working
// directory for a listing, a file name typed directly, and the two error
// boxes for an empty directory and a file that cannot be opened.
#include <cstdint>

// Edits work_dir in a "Where is the file ...?" prompt; mode 'E', 'D' or 'B'
// picks the title (any other letter: none). The text is upper-cased, also
// after Esc, which sets cancel_flag; the host keeps the spelling typed.
// Returns the key that ended the edit.
uint16_t ask_directory(char mode);
// Edits chosen_file; the name is trimmed and upper-cased, the host keeping
// the spelling typed. Esc sets cancel_flag.
void ask_file_name();
// Beeps and reports a directory pattern in which no file was found.
uint16_t show_no_files(const char* pattern);
// Beeps and reports a file name that cannot be opened.
uint16_t show_bad_file_name(const char* name);
