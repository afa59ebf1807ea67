/*
 * Holds the file commands' shared state and path helpers, passing existence checks, typed-name
 * notes and directory lookups to the DOS layer.
 */
#include "state/file_texts.h"

#include <cstring>

#include "platform/dos/dos_files.h"
#include "platform/dos/typed_names.h"
#include "platform/pc/fixed_text.h"

PathText work_dir = "";
PathText chosen_file = "FileName.ENC";
int16_t cancel_flag = 0;

void path_join(PathText& path, const char* name) {
  std::size_t length = std::strlen(path);
  // Example: "C:" and "X.TXT" give "C:X.TXT", while "DIR" and "X.TXT" give "DIR\X.TXT".
  if (length > 0 && path[length - 1] != '\\' && path[length - 1] != ':') append_text(path, "\\");
  append_text(path, name);
}

void to_upper(char* text) {
  for (; *text != '\0'; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

void note_typed_name(const char* proposed, const char* typed) { dos::note_typed_name(proposed, typed); }

void upper_case_name_field(char* text, const char* proposed) {
  note_typed_name(proposed, text);
  to_upper(text);
}

void trim_spaces(char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
  std::size_t start = 0;
  while (text[start] == ' ') ++start;
  // Moves length - start + 1 bytes so the closing NUL moves too; an all-blank text is already
  // empty here, so start stays 0.
  if (start > 0) std::memmove(text, text + start, length - start + 1);
}

int file_exists(const char* name) { return dos::file_exists(name) ? 1 : 0; }

void current_directory_text(PathText& text) {
  char directory[kCurrentDirMaxLength + 1];
  // On failure the text is set empty rather than keeping its old value.
  if (!dos::current_directory(directory, sizeof directory)) directory[0] = '\0';
  copy_text(text, directory);
}
