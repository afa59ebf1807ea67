#pragma once
// A folder's tree read in one go for a command that processes every file in
// it: depth first, the names of each folder in byte order, a subfolder
// entered at its place among them. Nothing is followed: a symbolic link is
// reported as one, never as what it reaches, and a subfolder is opened only
// when it is still a folder and no link when it is opened. What is found is
// reported, not judged: the caller decides what to process and what to name.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/output_target.h"

namespace host {

enum class WalkKind : uint8_t {
  file,               // a regular file
  symbolic_link,      // not followed
  special,            // a fifo, a device or a socket
  unreadable_folder,  // a folder that could not be opened or read: `error` says why
  folder,             // only from look_at: an operand that is a folder
  missing,            // only from look_at: nothing there (`error` says why)
};

struct WalkEntry {
  std::string path;  // the folder's path as given, then "/" and the names below it
  WalkKind kind = WalkKind::file;
  FileIdentity identity;  // of the entry itself (for a file: the file found when walked)
  int error = 0;          // for unreadable_folder and missing
  uint64_t size = 0;      // a file's length in bytes when found
};

// Every entry below `folder` (not the folder itself), folders not listed
// but walked. A `folder` that cannot be opened comes back as one
// unreadable_folder entry.
std::vector<WalkEntry> walk_folder(const std::string& folder);

// What an operand the user named is, following links (as a named SOURCE
// is followed): file, folder, special or missing.
WalkEntry look_at(const std::string& path);

}  // namespace host
