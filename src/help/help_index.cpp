#include "help/help_index.h"

#include <unistd.h>

#include <cstring>

#include "config/config_record.h"
#include "files/file_state.h"
#include "platform/dos_files.h"
#include "platform/fixed_text.h"

HelpIndex help_index{};
HelpIndex manual_index{};

namespace {

// The directory of the running program in DOS form, or "" when unknown.
void find_program_directory(char (&directory)[100]) {
  directory[0] = '\0';
  char host[4096];
  ssize_t length = ::readlink("/proc/self/exe", host, sizeof host - 1);
  if (length <= 0) return;
  host[length] = '\0';
  char* slash = std::strrchr(host, '/');
  if (slash == nullptr) return;
  *slash = '\0';
  // The host root is drive C:, so a host path becomes a DOS path by
  // swapping the separators; names that are not 8.3 still resolve.
  if (std::strlen(host) + 3 > sizeof directory - 1) return;
  copy_text(directory, "C:");
  append_text(directory, host[0] == '\0' ? "\\" : host);
  for (char* c = directory; *c != '\0'; ++c)
    if (*c == '/') *c = '\\';
}

// The executable does not move while it runs: look it up once.
const char* program_directory() {
  static const auto directory = [] {
    struct Text {
      char text[100];
    } found{};
    find_program_directory(found.text);
    return found;
  }();
  return directory.text;
}

int load_index(HelpIndex& index, const char* file) {
  index.fill(IndexEntry{0, 0});
  char name[100];
  help_file_name(name, file, file);
  dos::File input = dos::File::open(name, dos::Access::read);
  if (!input.is_open()) return 0;
  uint8_t bytes[kIndexFileSize];
  int32_t got = dos::read_file(input.handle(), bytes, sizeof bytes);
  if (got < 0) {
    index.fill(IndexEntry{0, 0});
    return 0;
  }
  // Bytes past the end of a short file read as 255, so those entries get id -1.
  std::memset(bytes + got, 0xFF, sizeof bytes - static_cast<size_t>(got));
  for (int k = 0; k < kIndexEntries; ++k) {
    const uint8_t* record = bytes + k * 6;
    index[static_cast<size_t>(k)].id = static_cast<int16_t>(record[0] | record[1] << 8);
    index[static_cast<size_t>(k)].offset = static_cast<uint32_t>(record[2] | record[3] << 8 | record[4] << 16) |
                                           static_cast<uint32_t>(record[5]) << 24;
  }
  return 1;
}

}  // namespace

void help_file_name(char (&name)[100], const char* index_file, const char* file) {
  copy_field(name, live_config.help_path);
  path_join(name, file);
  if (live_config.help_path[0] != '\0' || dos::file_exists(index_file)) return;
  const char* directory = program_directory();
  if (directory[0] == '\0') return;
  char beside_program[100];
  copy_text(beside_program, directory);
  path_join(beside_program, index_file);
  if (!dos::file_exists(beside_program)) return;
  copy_text(name, directory);
  path_join(name, file);
}

int load_help_index() { return load_index(help_index, kHelpIndexFile); }
int load_manual_index() { return load_index(manual_index, kManualIndexFile); }

const IndexEntry* find_index_entry(const HelpIndex& index, int16_t id) {
  for (const IndexEntry& entry : index)
    if (entry.id == id) return &entry;
  return nullptr;
}
