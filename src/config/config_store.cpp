#include "config/config_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos_files.h"
#include "platform/pc/fixed_text.h"
#include "state/text_sizes.h"

namespace {

constexpr uint32_t kImageSize = sizeof(ConfigRecord);
// Owner read and write only: the file holds the stored keys in the clear.
constexpr unsigned kOwnerOnly = 0600;
// Temporary names tried before the save gives up.
constexpr int kTemporaryTries = 8;

// Whether a configuration image passes the validity tests, given its length
// as the file system reports it and whether reading it failed.
bool config_image_valid(long length, bool read_failed, const ConfigRecord& image) {
  return length == static_cast<long>(kImageSize) && !read_failed && image.marker == 0;
}

// Length of the directory part of a DOS name, up to and including its last
// '\', '/' or ':'.
std::size_t directory_length(const char* name) {
  std::size_t length = 0;
  for (std::size_t i = 0; name[i] != '\0'; ++i)
    if (name[i] == '\\' || name[i] == '/' || name[i] == ':') length = i + 1;
  return length;
}

// Looks the name up in its directory without opening it: directories and
// read-only files show in the attribute; fifos and devices do not list at
// all (the rename refuses them later, before they are touched).
bool lookup(const char* name, uint8_t& attribute) {
  dos::TransferArea area{};
  if (!dos::find_first(name, dos::kAttrDirectory | dos::kAttrHidden | dos::kAttrSystem, area)) return false;
  attribute = dos::decode_found(area).attribute;
  while (dos::find_next(area)) {
  }  // run the search to its end so that it gives its slot back
  return true;
}

bool has_wildcard(const char* name) { return std::strpbrk(name, "*?") != nullptr; }

// A new file beside the target under a name no other user can guess:
// "CK", six and three hex digits of random bits, created exclusively. False
// when the name is taken (`taken` set: another name may be tried) or the
// file cannot be made.
bool create_temporary(const char* target, std::size_t dir_length, PathText& temp, dos::File& file, bool& taken) {
  taken = false;
  uint64_t bits = 0;
  if (!dos::random_bits(bits)) return false;
  char base[16];
  std::snprintf(base, sizeof base, "CK%06X.%03X", static_cast<unsigned>(bits & 0xFFFFFFu),
                static_cast<unsigned>((bits >> 24) & 0xFFFu));
  if (dir_length + std::strlen(base) >= sizeof temp) return false;
  std::memcpy(temp, target, dir_length);
  temp[dir_length] = '\0';
  append_text(temp, base);
  file = dos::File::create_new(temp, kOwnerOnly);
  taken = !file && dos::last_error() == EEXIST;
  return file.is_open();
}

bool write_image(dos::File& file, const ConfigRecord& record) {
  return file.restrict_to_owner() && file.write(&record, kImageSize) == static_cast<int32_t>(kImageSize) &&
         file.flush() && file.close();
}

}  // namespace

bool config_store(const char* name, const ConfigRecord& record) {
  const std::size_t dir_length = directory_length(name);
  if (name[dir_length] == '\0' || has_wildcard(name)) return false;
  // DOS refuses to create over a directory or a read-only file; so do we.
  if (uint8_t attribute = 0; lookup(name, attribute) && (attribute & (dos::kAttrDirectory | dos::kAttrReadOnly)))
    return false;

  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    PathText temp{};
    dos::File file;
    bool taken = false;
    if (!create_temporary(name, dir_length, temp, file, taken)) {
      if (taken) continue;
      return false;
    }
    const bool saved = write_image(file, record) && dos::rename_file(temp, name);
    if (!saved) {
      file.close();
      dos::delete_file(temp);
    }
    return saved;
  }
  return false;
}

ConfigRead config_read(const char* name, ConfigRecord& record, ConfigReadProblem* problem) {
  ConfigReadProblem found;
  dos::File file = dos::File::open(name, dos::Access::read);
  if (!file) {
    found.error = dos::last_error();
    if (problem != nullptr) *problem = found;
    return ConfigRead::not_opened;
  }
  const int32_t length = file.length();
  found.length = length;
  bool read_failed = true;
  if (length == static_cast<int32_t>(kImageSize)) {
    const int32_t got = file.read(&record, kImageSize);
    read_failed = got != static_cast<int32_t>(kImageSize);
    if (got < 0) found.error = dos::last_error();
  }
  file.close();
  if (problem != nullptr) *problem = found;
  return config_image_valid(length, read_failed, record) ? ConfigRead::taken : ConfigRead::invalid;
}
