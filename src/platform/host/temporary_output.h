#pragma once
// An output that is complete or absent. It is written to a new temporary file
// in the directory of its target, created exclusively (never through a
// link), under a name drawn from the system's random source that no other
// user can guess, readable by its owner only while it is written. Only
// commit() puts it in place, by a rename over the target once every byte is
// written and the file closed without error. Until then the target is
// untouched; the temporary goes away when the object does, and when a signal
// ends the program. SIGKILL may leave the temporary (".clkbx-", 16 hex digits
// and ".tmp") beside the target, never a part of the output under the
// target's name.
#include <optional>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/host/host_files.h"
#include "platform/host/interrupt_cleanup.h"
#include "platform/host/output_target.h"

namespace host {

class TemporaryOutput {
 public:
  TemporaryOutput() = default;
  ~TemporaryOutput();
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;

  // Makes the temporary beside target.path. A problem (the directory is
  // missing or not writable, a read-only file system, no random bytes) when
  // none can be made: nothing is then written anywhere.
  Problem create(const OutputTarget& target) noexcept;

  // The temporary, open for writing.
  dos::File& file() noexcept { return file_; }

  // Gives the temporary the target's permissions (those of the file it
  // replaces, or for a new one the target's new_mode less the umask) and
  // closes it. A problem
  // (the close reported data lost: a full disk, an I/O error), with the
  // temporary removed, when that fails.
  Problem close() noexcept;

  // Closes the temporary if close() was not called, then renames it over
  // the target, provided the target is still the file that was checked (or
  // the name still free). A problem, with the temporary removed and the
  // target untouched, when any step fails.
  Problem commit() noexcept;

  // The temporary's name in the target's directory (for tests).
  const std::string& name() const noexcept { return name_; }

 private:
  void discard() noexcept;
  Problem close_file() noexcept;
  Problem rename_over_target() noexcept;

  OutputTarget target_;
  std::string base_;  // the target's name within its directory
  std::string name_;
  int dir_fd_ = -1;
  dos::File file_;
  bool live_ = false;  // the temporary exists under name_
  std::optional<RemoveOnInterrupt> cleanup_;  // one temporary at a time: the handlers know one name
};

}  // namespace host
