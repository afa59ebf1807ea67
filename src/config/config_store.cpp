#include "config/config_store.h"

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/host/output_target.h"
#include "platform/host/temporary_output.h"

namespace {

constexpr uint32_t kImageSize = sizeof(ConfigRecord);
// Owner read and write only: the file holds the stored keys in the clear.
constexpr unsigned kOwnerOnly = 0600;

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

bool write_image(dos::File& file, const ConfigRecord& record) {
  return file.restrict_to_owner() && file.write(&record, kImageSize) == static_cast<int32_t>(kImageSize) &&
         file.flush();
}

}  // namespace

bool config_store(const char* name, const ConfigRecord& record) {
  const std::size_t dir_length = directory_length(name);
  if (name[dir_length] == '\0' || has_wildcard(name)) return false;
  // DOS refuses to create over a directory or a read-only file; so do we.
  if (uint8_t attribute = 0; lookup(name, attribute) && (attribute & (dos::kAttrDirectory | dos::kAttrReadOnly)))
    return false;
  // A name that is a symbolic link is saved through to the file it names,
  // the link kept, as an encrypted output is.
  const auto host_path = dos::output_host_path(name);
  if (!host_path) return false;
  host::OutputExpectation replace_any;
  replace_any.replace_any = true;
  host::TargetCheck check = host::check_output_target(host_path->c_str(), dos::File{}, replace_any);
  if (check.problem) return false;
  check.target.mode = kOwnerOnly;
  check.target.new_mode = kOwnerOnly;
  host::TemporaryOutput output;
  if (output.create(check.target)) return false;
  return write_image(output.file(), record) && !output.commit();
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
