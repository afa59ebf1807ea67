/*
 * Loads the help and manual indexes into global tables and records, for each book, where its files
 * were found, so that its text file is later opened from the same place through open_book_file.
 * Each load clears the table, picks the home, then reads 50 six-byte records.
 */
#include "help/help_index.h"

#include <cstring>

#include "platform/dos/dos_files.h"
#include "platform/host/program_files.h"
#include "platform/pc/fixed_text.h"
#include "state/config_record.h"
#include "state/file_texts.h"

HelpIndex help_index{};
HelpIndex manual_index{};
BookHome help_home{-1, ""};
BookHome manual_home{-1, ""};

namespace {

BookHome find_home(const char* index_file) {
  BookHome home{-1, ""};
  copy_field(home.directory, live_config.help_path);
  // A set help_path always wins; otherwise the current directory is used when it holds the index
  // file.
  if (home.directory[0] != '\0' || dos::file_exists(index_file)) return home;
  home.program_directory = host::find_program_file(index_file);
  return home;
}

int load_index(HelpIndex& index, BookHome& home, const char* file) {
  index.fill(IndexEntry{0, 0});
  home = find_home(file);
  dos::File input = open_book_file(home, file);
  if (!input.is_open()) return 0;
  uint8_t bytes[kIndexFileSize];
  int32_t got = input.read(bytes, sizeof bytes);
  if (got < 0) {
    index.fill(IndexEntry{0, 0});
    return 0;
  }
  // Bytes past the end of a short file read as 255, so those entries get id -1.
  std::memset(bytes + got, 0xFF, sizeof bytes - static_cast<size_t>(got));
  for (int k = 0; k < kIndexEntries; ++k) {
    // Each record is little-endian: bytes 05 00 10 27 00 00 give id 5 and offset 10000.
    const uint8_t* record = bytes + k * 6;
    index[static_cast<size_t>(k)].id = static_cast<int16_t>(record[0] | record[1] << 8);
    index[static_cast<size_t>(k)].offset =
        static_cast<uint32_t>(record[2] | record[3] << 8 | record[4] << 16) | static_cast<uint32_t>(record[5]) << 24;
  }
  return 1;
}

}  // namespace

void help_path_file_name(PathText& name, const char* file) {
  copy_field(name, live_config.help_path);
  path_join(name, file);
}

dos::File open_book_file(const BookHome& home, const char* file) {
  if (home.program_directory >= 0) return dos::File(host::open_program_file(home.program_directory, file));
  PathText name;
  copy_text(name, home.directory);
  path_join(name, file);
  return dos::File::open(name, dos::Access::read);
}

int load_help_index() { return load_index(help_index, help_home, kHelpIndexFile); }
int load_manual_index() { return load_index(manual_index, manual_home, kManualIndexFile); }

void reload_help_indexes() {
  load_help_index();
  load_manual_index();
}

// A linear scan in table order, in which the first match wins.
const IndexEntry* find_index_entry(const HelpIndex& index, int16_t id) {
  for (const IndexEntry& entry : index)
    if (entry.id == id) return &entry;
  return nullptr;
}
