#pragma once
// The help and manual indexes: 50 records of a location id and the offset of
// its text in the matching text file, read from the help directory.
#include <array>
#include <cstdint>

#include "platform/dos/dos_files.h"
#include "state/text_sizes.h"

struct IndexEntry {
  int16_t id;
  uint32_t offset;
};
inline constexpr int kIndexEntries = 50;
inline constexpr int kIndexFileSize = kIndexEntries * 6;
using HelpIndex = std::array<IndexEntry, kIndexEntries>;

extern HelpIndex help_index;
extern HelpIndex manual_index;

inline constexpr const char* kHelpIndexFile = "CLKBXHlp.INX";
inline constexpr const char* kHelpTextFile = "CLKBXHlp.TXT";
inline constexpr const char* kManualIndexFile = "CLKBXMan.INX";
inline constexpr const char* kManualTextFile = "CLKBXMan.TXT";

// Where a book's index was found when it was loaded; its text file is read
// from the same place.
struct BookHome {
  int program_directory;  // >= 0: one of the program's own directories
  PathText directory;     // otherwise the DOS directory ("" the current one)
};
extern BookHome help_home;
extern BookHome manual_home;

// (Re)reads an index and decides where its book lives: the help_path of
// live_config; when that is empty and the current directory lacks the index
// file, the program's own directory, so help works wherever the program is
// started. Returns 1 on success, 0 on failure (the table is then all zero).
int load_help_index();
int load_manual_index();
// Both, as every change of live_config needs.
void reload_help_indexes();

// The DOS name of a file in the installed help path: help_path of
// live_config joined with the file name.
void help_path_file_name(PathText& name, const char* file);

// Opens a file of a book, from where its index was found.
dos::File open_book_file(const BookHome& home, const char* file);

// The first entry with that id, or nullptr.
const IndexEntry* find_index_entry(const HelpIndex& index, int16_t id);
