#pragma once
// The working directory and chosen file that the file commands propose, the
// Esc flag of file commands, and the small path helpers they share.
#include <cstdint>

#include "state/text_sizes.h"

extern PathText work_dir;  // at most 76 characters are set from the current directory
extern PathText chosen_file;
extern int16_t cancel_flag;  // 1 once a line edit of the current file command ended with Esc

// The current directory of the current drive, at most 76 characters. A
// longer one (possible on the host, never on DOS) is left empty, which names
// the current directory just as well.
void current_directory_text(PathText& text);
// Appends name to path, with a backslash between them unless path is empty
// or ends in '\' or ':'. The result is cut to the 100-byte buffer.
void path_join(PathText& path, const char* name);
// Upper-cases a-z in place.
void to_upper(char* text);
// After a name field's edit: notes the spelling the user left in it (what
// it proposed before the edit being `proposed`), so that the host file of
// exactly that spelling is the one reached, and a file made is named so.
void note_typed_name(const char* proposed, const char* typed);
// The same, then upper-cases the text, as the field shows and uses it.
void upper_case_name_field(char* text, const char* proposed);
// Removes leading and trailing blanks in place.
void trim_spaces(char* text);
// 1 when the named file opens for reading (and is closed again), 0 otherwise:
// a file that exists but cannot be opened counts as missing.
int file_exists(const char* name);
