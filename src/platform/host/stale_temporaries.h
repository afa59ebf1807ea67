#pragma once
// Named temporaries are the fallback where a file system cannot make an
// unnamed one. Each is locked (flock) by the run that made it for as long as
// it exists, so a temporary whose lock nobody holds was left by a run that
// was killed, and a later run writing into the same folder removes it.
#include <string>
#include <vector>

namespace host {

// ".clkbx-", 16 lowercase hex digits and ".tmp".
bool is_temporary_name(const char* name) noexcept;

// Takes the lock that marks a temporary as in use; false when another
// process holds it.
bool lock_temporary(int fd) noexcept;

// Removes from the directory open as dir_fd every temporary of this user
// that no live run holds locked; the names removed are added to `removed`.
// While a SweepEachFolderOnce lives, a folder already swept is passed over.
void sweep_stale_temporaries(int dir_fd, std::vector<std::string>& removed) noexcept;

// For a run that writes many files: each folder is swept on the run's first
// output into it only, so a run of n files into one folder reads it once
// rather than n times. What a run killed meanwhile leaves is for the next run.
// Used on one thread, the one that makes the outputs.
class SweepEachFolderOnce {
 public:
  SweepEachFolderOnce() noexcept;
  ~SweepEachFolderOnce();
  SweepEachFolderOnce(const SweepEachFolderOnce&) = delete;
  SweepEachFolderOnce& operator=(const SweepEachFolderOnce&) = delete;

 private:
  bool outermost_;
};

}  // namespace host
