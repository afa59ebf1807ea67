#pragma once
// An output that is complete or absent. It is written into an unnamed file
// (O_TMPFILE) in the directory of its target, which no other process can
// reach and which goes away with the program however it ends, SIGKILL
// included. Only commit() gives it a name, once every byte is written and
// the file closed without error: the target's own when that is free, else a
// temporary name renamed over the target at once.
//
// Where the file system makes no unnamed files, the output is written under
// a temporary name (see stale_temporaries.h; created exclusively, never
// through a link, readable by its owner only while it is written, marked
// where the file system keeps extended attributes) that the run keeps
// locked for as long as it exists, where the file system takes locks; it
// goes away with the object and when a signal ends the program, and a later
// run writing into that folder removes one that a kill left. Until commit()
// the target is untouched.
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/host/host_files.h"
#include "platform/host/interrupt_cleanup.h"
#include "platform/host/output_target.h"

namespace host {

// A temporary that could not be removed after a failure: it holds part of
// the output.
struct LeftTemporary {
  std::string path;  // the target's directory and the temporary's name
  int error = 0;     // why it could not be removed
};

class TemporaryOutput {
 public:
  TemporaryOutput() = default;
  ~TemporaryOutput();
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;

  // Makes the temporary beside target.path; where that is a named one,
  // first removing the temporaries of this user that killed runs left there
  // (see swept()). A problem (the directory is missing or not writable, a
  // read-only file system, no random bytes, a lock refused) when none can be
  // made: nothing is then written anywhere.
  Problem create(const OutputTarget& target) noexcept;

  // The temporary, open for writing.
  dos::File& file() noexcept { return file_; }

  // Gives the temporary what the file it replaces has (owner, group, ACL,
  // extended attributes, permissions less the set-ID bits), or for a new
  // file the target's new_mode less the umask, and closes it. A problem
  // (an attribute that could not be given, the close reported data lost: a
  // full disk, an I/O error), with the temporary removed, when that fails.
  Problem close() noexcept;

  // Closes the temporary if close() was not called, then puts it in place,
  // provided the target is still the file that was checked (or the name
  // still free). A problem, with the temporary removed and the target
  // untouched, when any step fails.
  Problem commit() noexcept;

  // Removes the temporary of an output given up (as the destructor does)
  // and tells whether one was left that could not be removed.
  std::optional<LeftTemporary> abandon() noexcept;

  // Stale temporaries removed by create(), as names in the target's directory.
  const std::vector<std::string>& swept() const noexcept { return swept_; }
  // The target's directory as given (for messages).
  const std::string& directory() const noexcept { return dir_; }
  // The temporary's name in the target's directory while it has one (for tests).
  const std::string& name() const noexcept { return name_; }
  // True when the output is written into an unnamed file.
  bool unnamed() const noexcept { return unnamed_; }

 private:
  void discard() noexcept;
  Problem create_named() noexcept;
  Problem adopt(int fd) noexcept;
  Problem give_name() noexcept;
  Problem link_as(const char* name) noexcept;
  Problem close_file() noexcept;
  Problem rename_over_target() noexcept;

  OutputTarget target_;
  std::string dir_;
  std::string base_;  // the target's name within its directory
  std::string name_;
  int dir_fd_ = -1;
  int hold_fd_ = -1;  // the temporary, open until it is put in place or removed: keeps it and its lock
  dos::File file_;
  bool unnamed_ = false;  // written into an O_TMPFILE file
  bool live_ = false;     // the temporary exists under name_
  std::optional<LeftTemporary> left_;
  std::vector<std::string> swept_;
  std::optional<RemoveOnInterrupt> cleanup_;  // one temporary at a time: the handlers know one name
};

}  // namespace host
