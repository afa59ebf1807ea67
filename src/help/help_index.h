#pragma once
// The help and manual indexes: 50 records of a location id and the offset of
// its text in the matching text file, read from the help directory.
#include <array>
#include <cstdint>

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

// (Re)reads an index from the help directory; 1 on success, 0 on failure
// (the table is then all zero).
int load_help_index();
int load_manual_index();

// The full name of a help file: help_path of live_config joined with the
// file name. When help_path is empty and the current directory lacks the
// book's index file, the directory of the program itself is tried, so help
// works wherever the program is started. The choice follows the index, so a
// text file is always read from the directory its index came from.
void help_file_name(char (&name)[100], const char* index_file, const char* file);

// The first entry with that id, or nullptr.
const IndexEntry* find_index_entry(const HelpIndex& index, int16_t id);
