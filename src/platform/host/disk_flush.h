#pragma once
// A finished file made safe to depend on: its data and its name forced to
// the disk, so that a power cut a moment later finds them there, and its
// cached pages dropped, so that the next read is what the device gives back
// rather than what the page cache remembers having written.
#include <string>

#include "platform/dos/dos_files.h"

namespace host {

// Forces the data and the size of an open file to the disk. 0, or the
// errno value of the failure (EIO: the data did not reach the disk).
int flush_file(const dos::File& file) noexcept;

// Forces to the disk the folder that holds `path` (the folder part of it;
// "." when there is none), so that the file's entry there survives.
int flush_folder_of(const std::string& path) noexcept;

// Drops the cached pages of an open file that was flushed (pages not yet
// written cannot be dropped). 0, or the error.
int drop_cached_pages(const dos::File& file) noexcept;

}  // namespace host
