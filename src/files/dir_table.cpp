#include "files/dir_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/pc/fixed_text.h"
#include "state/file_texts.h"

DirTable dir_table{};
int32_t dir_files_found = 0;
PathText search_pattern = "*.*";

namespace {

// The host files of the last scan, beside the table, which keeps its own
// fixed record: one per entry found, looked up by the entry's name (unique
// within a scan), which stays with the entry however the table is sorted.
struct ListedName {
  char name[13];
  dos::HostFile file;
};
std::vector<ListedName> listed_names;

// Two decimal digits into a "MM/DD/YY" pair; a value below 10 keeps the
// leading zero already there.
void put_pair(char* pair, unsigned value) {
  if (value >= 10) pair[0] = static_cast<char>('0' + value / 10 % 10);
  pair[1] = static_cast<char>('0' + value % 10);
}

void fill_entry(DirEntry& entry, const dos::FoundEntry& found) {
  copy_text(entry.name, found.name);
  format_date_text(found.date, entry.date_text);
  // The host's full size: DOS's 32-bit field stops at 4 GiB.
  entry.size_k = size_in_k(found.host_size);
}

// Keeps what the entry just filled from the area is on the host.  Without
// memory for it the entry is still listed, then acted on by its name alone.
void remember_listed(const DirEntry& entry, const dos::TransferArea& area) {
  try {
    ListedName listed{};
    if (!dos::found_host_file(area, listed.file)) return;
    copy_text(listed.name, entry.name);
    listed_names.push_back(std::move(listed));
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

uint32_t size_in_k(uint64_t bytes) {
  const uint64_t k = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
  return static_cast<uint32_t>(std::min<uint64_t>(k, UINT32_MAX));
}

void format_date_text(uint16_t dos_date, char (&text)[9]) {
  copy_text(text, "00/00/00");
  put_pair(text, (dos_date >> 5) & 0x0Fu);
  put_pair(text + 3, dos_date & 0x1Fu);
  put_pair(text + 6, (1980u + (dos_date >> 9)) % 100);
}

void format_size_column(uint32_t size_k, char (&text)[7]) {
  constexpr uint32_t kFiveDigits = 100000;
  uint32_t amount = size_k;
  char unit = 'K';
  for (const char larger : {'M', 'G'}) {
    if (amount < kFiveDigits) break;
    amount = amount / 1024 + (amount % 1024 != 0 ? 1 : 0);
    unit = larger;
  }
  std::snprintf(text, sizeof text, "%5u%c", static_cast<unsigned>(amount), unit);
}

void build_search_pattern() {
  if (work_dir[0] == '\0') current_directory_text(work_dir);
  copy_text(search_pattern, work_dir);
  path_join(search_pattern, "*.*");
}

const dos::HostFile* listed_file(const DirEntry& entry) {
  for (const ListedName& listed : listed_names)
    if (std::strcmp(listed.name, entry.name) == 0) return &listed.file;
  return nullptr;
}

bool still_reaches_listed_file(const DirEntry& entry, const char* dos_path) {
  const dos::HostFile* file = listed_file(entry);
  return file == nullptr || dos::reaches_file(dos_path, file->identity);
}

int16_t dir_scan(const char* pattern) {
  dir_table.count = 0;
  dir_files_found = 0;
  listed_names.clear();
  // Mask 0: ordinary files only, read-only ones included; hidden and system
  // files, directories and the volume label never list.
  dos::TransferArea area{};
  if (pattern == nullptr || !dos::find_first(pattern, 0, area)) return 0;
  do {
    DirEntry& entry = dir_table.entries[dir_table.count];
    fill_entry(entry, dos::decode_found(area));
    remember_listed(entry, area);
    ++dir_table.count;
  } while (dir_table.count < kDirTableCapacity && dos::find_next(area));
  // The rest are only counted: the listing tells how many it leaves out.
  dir_files_found = dir_table.count;
  if (dir_table.count == kDirTableCapacity)
    while (dos::find_next(area)) ++dir_files_found;
  dir_sort(cmp_name_up);
  return dir_table.count;
}
