#pragma once
// A folder's tree read in one go for a command that processes every file in
// it: depth first, the names of each folder in byte order, a subfolder
// entered at its place among them. Nothing is followed: a symbolic link is
// reported as one, never as what it reaches, and a subfolder is entered
// only when it is still a folder and no link when it is entered. Any depth
// is walked: the folders are kept in a FolderTree and reached one level at a
// time, so neither the open-file limit nor PATH_MAX stops the walk. What is
// found is reported, not judged: the caller decides what to process and
// what to name.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/folder_tree.h"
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
  std::string path;  // the folder's path as given, then "/" and the names below it (for messages)
  WalkKind kind = WalkKind::file;
  FileIdentity identity;           // of the entry itself (for a file: the file found when walked)
  int error = 0;                   // for unreadable_folder and missing
  uint64_t size = 0;               // a file's length in bytes when found
  std::size_t folder = kNoFolder;  // the folder of the walk's tree it was found in
  std::string name{};              // its name there
};

// Every entry below `folder` (not the folder itself), folders not listed
// but walked, each added to `tree` (`folder` itself as a top folder). A
// folder of the identity `passed_over` (the run's output folder) is not
// walked. A `folder` that cannot be opened comes back as one
// unreadable_folder entry.
std::vector<WalkEntry> walk_folder(const std::string& folder, FolderTree& tree,
                                   const std::optional<FileIdentity>& passed_over = std::nullopt);

// What an operand the user named is, following links (as a named SOURCE
// is followed): file, folder, special or missing.
WalkEntry look_at(const std::string& path);

}  // namespace host
