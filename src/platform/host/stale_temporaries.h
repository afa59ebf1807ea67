#pragma once
// Named temporaries are the fallback where a file system cannot make an
// unnamed one, and a run killed at the wrong moment leaves one behind. A
// later run writing into that folder removes such a file only when it is
// certainly one of this program's temporaries and nobody's in use:
// - the folder's file system makes no unnamed files (elsewhere the program
//   names a temporary only for the instant of its rename);
// - its name is ".clkbx-", 8 hex digits drawn at random, 8 hex digits that
//   the program derives from them, and ".tmp" (a name typed or picked by
//   chance meets that once in four billion);
// - where the file system keeps extended attributes, it carries the marker
//   the program sets on every temporary it makes;
// - it is a regular file of this user with one name (no hard link to
//   anything else), that no process has open (a write lease can be had),
//   and that nobody holds under a flock or fcntl lock (the run that made it
//   holds a flock for its whole life);
// - it is not a source of the run.
// Where locks or leases do not work at all (NFS without a lock daemon), none
// is removed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/output_target.h"

namespace host {

// A fresh temporary name: ".clkbx-", 16 lowercase hex digits (8 random, 8
// derived from them) and ".tmp"; false when no random bytes can be had.
bool make_temporary_name(std::string& name) noexcept;

// True for a name make_temporary_name could have made.
bool is_temporary_name(const char* name) noexcept;

// Sets the marker on a temporary just made, where the file system keeps
// extended attributes (elsewhere nothing is set), and takes it off again
// before the temporary becomes the output. false, with errno, when the
// marker could not be taken off.
void mark_temporary(int fd) noexcept;
bool unmark_temporary(int fd) noexcept;

// How the lock that marks a temporary as in use went.
enum class TemporaryLock : uint8_t {
  held,         // this run holds it
  taken,        // another process holds it (errno set)
  unavailable,  // the file system takes no locks (NFS without a lock daemon): the file goes unlocked
  failed,       // another error (errno set)
};
TemporaryLock lock_temporary(int fd) noexcept;

// Removes from the directory open as dir_fd every file that the rules above
// say is a stale temporary of this user; the names removed are added to
// `removed`. Called only where the file system makes no unnamed files.
// While a SweepEachFolderOnce lives, a folder already swept is passed over
// and the run's sources are spared.
void sweep_stale_temporaries(int dir_fd, std::vector<std::string>& removed) noexcept;

// For a run that writes many files: each folder is swept on the run's first
// output into it only, so a run of n files into one folder reads it once
// rather than n times, and none of the run's sources is ever removed. What
// a run killed meanwhile leaves is for the next run. Used on one thread, the
// one that makes the outputs.
class SweepEachFolderOnce {
 public:
  explicit SweepEachFolderOnce(std::vector<FileIdentity> sources = {}) noexcept;
  ~SweepEachFolderOnce();
  SweepEachFolderOnce(const SweepEachFolderOnce&) = delete;
  SweepEachFolderOnce& operator=(const SweepEachFolderOnce&) = delete;

 private:
  bool outermost_;
};

}  // namespace host
