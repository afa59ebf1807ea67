#pragma once
// Standard output for the command line's results (--stats, --help,
// --version), kept so that a failed write can be reported with its cause.
#include <array>
#include <streambuf>

namespace host {

// A stream buffer over descriptor 1 that keeps the host's error number of
// the first write that failed; after it, output is dropped. Output to a
// descriptor that was closed when the program started (and holds /dev/null
// since) fails as EBADF, the error a write to it would have had, not as a
// silent success.
class StandardOutput final : public std::streambuf {
 public:
  StandardOutput() noexcept;
  ~StandardOutput() override;
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Writes what is buffered. False when any write failed.
  bool finish() noexcept;
  // The errno of the first failed write; 0 when none failed.
  int error() const noexcept { return error_; }

 protected:
  int_type overflow(int_type ch) override;
  int sync() override;

 private:
  bool drain() noexcept;

  std::array<char, 16384> buffer_{};
  bool closed_ = false;  // descriptor 1 was closed at the start
  int error_ = 0;
};

}  // namespace host
